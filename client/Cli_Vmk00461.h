#pragma once
// Unit Cli_Vmk00461: the keypad's entry function and the module's globals.

#include "pkg_vmk00461_export.h"
#include "platform/core/Exception.h"

#include <string>

namespace Pkg_Wbn00738 { class TPCSCConnector; }

namespace Cli_Vmk00461 {

class TfrmTecladoGenerico;

PKG_VMK00461_EXPORT bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                                const std::string& stTitulo, const std::string& stMsgVazio,
                                int inTamanho, bool boPonto, bool boVirgula, bool boMascarado,
                                const std::string& stInfo, bool boReserva);

PKG_VMK00461_EXPORT extern TfrmTecladoGenerico* frmTecladoGenerico;
PKG_VMK00461_EXPORT extern std::string stDsDirCad;
PKG_VMK00461_EXPORT extern bool boMifare;
PKG_VMK00461_EXPORT extern Pkg_Wbn00738::TPCSCConnector* cartaoMifare;

// Unit start-up and shut-down, run by the module's load hooks.
void Inicializa();
void Finaliza();

} // namespace Cli_Vmk00461
