#pragma once
// What the keypad module exports to its host.
//
// Texts are 8-bit strings in the host's Windows code page (Windows-1252).
// TecladoNumerico shows the modal numeric keypad and returns true when the
// operator confirmed; the value is stored in stRetorno (left as it was when
// the call fails or is cancelled without a value).

#include <string>

class QString;
namespace zel { class OleVariant; }
namespace Pkg_Wbn00738 { class TPCSCConnector; }

namespace Cli_Vmk00461 {

class TfrmTecladoGenerico;

bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                     const std::string& stTitulo, const std::string& stMsgVazio,
                     int inTamanho, bool boPonto, bool boVirgula, bool boMascarado,
                     const std::string& stInfo, bool boReserva);

// The dialog of the call in progress, or null.
extern TfrmTecladoGenerico* frmTecladoGenerico;
// The host executable's folder with a trailing separator, from load to unload.
extern std::string stDsDirCad;
// The value on display came from a card; kept after the call.
extern bool boMifare;
// The card reader of an open comanda dialog, or null.
extern Pkg_Wbn00738::TPCSCConnector* cartaoMifare;

} // namespace Cli_Vmk00461

namespace Srv_Vmk00461 {

class TrdmTecladoGenerico;
extern TrdmTecladoGenerico* rdmTecladoGenerico;
zel::OleVariant getConsComan(const QString& stCdFilial);
zel::OleVariant getComandaMifare(const QString& stCdCartaoMifare);

} // namespace Srv_Vmk00461

// The entry under its plain name, for hosts that look it up with dlsym.
extern "C" bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                                const std::string& stTitulo, const std::string& stMsgVazio,
                                int inTamanho, bool boPonto, bool boVirgula,
                                bool boMascarado, const std::string& stInfo,
                                bool boReserva);
using TTecladoNumerico = bool (*)(std::string&, const std::string&, const std::string&,
                                  const std::string&, int, bool, bool, bool,
                                  const std::string&, bool);
