#pragma once
// The sibling package's routines. Each is a variable holding a routine: the
// module reads the variable at each call, so a host or a test can set its own.
// The defaults are this package's dialogs.

#include "pkg_wbn00738_export.h"
#include "platform/core/Exception.h"

#include <functional>
#include <string>

namespace zel { class TClientDataSet; }

namespace Pkg_Wbn00738 {

// The pick list over a client dataset: its visible fields in order, a filter
// typed by the operator. True when a row was picked, the dataset then
// standing on it. inCor1..inCor5 are the station's colours (0x00BBGGRR).
using TPesquisa = std::function<bool(zel::TClientDataSet* cds, int inOpcao,
                                     const std::string& stMultiSelecao, int inCor1,
                                     int inCor2, int inCor3, int inCor5, int inReserva)>;
// The fiscal menu.
using TRelFiscais = std::function<void()>;
// The on-screen alphanumeric keyboard: starts from stTexto, masked when asked;
// returns the text typed (stTexto itself when the operator cancels).
using TTecladoAlfaNumerico = std::function<std::string(const std::string& stTexto,
                                                       bool boMascarado, int inReserva1,
                                                       int inReserva2)>;

PKG_WBN00738_EXPORT extern TPesquisa Pesquisa;
PKG_WBN00738_EXPORT extern TRelFiscais RelFiscais;
PKG_WBN00738_EXPORT extern TTecladoAlfaNumerico TecladoAlfaNumerico;

// The fiscal menu a host registers for RelFiscais' default routine; with none
// registered it tells the operator that no fiscal menu is available.
PKG_WBN00738_EXPORT void RegistraMenuFiscal(std::function<void()> menu);

// The package's own dialogs, the routines' defaults.
PKG_WBN00738_EXPORT bool PesquisaPadrao(zel::TClientDataSet* cds, int inOpcao,
                               const std::string& stMultiSelecao, int inCor1, int inCor2,
                               int inCor3, int inCor5, int inReserva);
PKG_WBN00738_EXPORT void RelFiscaisPadrao();
PKG_WBN00738_EXPORT std::string TecladoAlfaNumericoPadrao(const std::string& stTexto, bool boMascarado,
                                                 int inReserva1, int inReserva2);

} // namespace Pkg_Wbn00738
