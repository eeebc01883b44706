#pragma once
// Unit Cli_Vmk00461: the keypad's entry function and the module's globals.

#include "platform/core/Exception.h"

#include <string>

namespace Pkg_Wbn00738 { class TPCSCConnector; }

namespace Cli_Vmk00461 {

class TfrmTecladoGenerico;

ZEL_EXPORT bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                                const std::string& stTitulo, const std::string& stMsgVazio,
                                int inTamanho, bool boPonto, bool boVirgula, bool boMascarado,
                                const std::string& stInfo, bool boReserva);

ZEL_EXPORT extern TfrmTecladoGenerico* frmTecladoGenerico;
ZEL_EXPORT extern std::string stDsDirCad;
ZEL_EXPORT extern bool boMifare;
ZEL_EXPORT extern Pkg_Wbn00738::TPCSCConnector* cartaoMifare;

// Unit start-up and shut-down, run by the module's load hooks.
ZEL_EXPORT void Inicializa();
ZEL_EXPORT void Finaliza();

} // namespace Cli_Vmk00461
