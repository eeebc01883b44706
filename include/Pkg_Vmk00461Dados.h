#ifndef PKG_VMK00461DADOS_H
#define PKG_VMK00461DADOS_H
// The data module's two queries, for C++ hosts built with Qt 6.
//
// They take a QString and return the platform library's zel::OleVariant, so
// a host that calls them needs Qt 6 (QtCore) and the platform library
// (libzelplataforma) besides the module, and C++20: CMake
//   find_package(Pkg_Vmk00461 CONFIG REQUIRED COMPONENTS dados)
// with the target Pkg_Vmk00461::dados, or pkg-config
//   pkg-config --cflags --libs Pkg_Vmk00461 zelplataforma
// Neither query raises: an error comes back as its text.

#ifndef __cplusplus
#error "Pkg_Vmk00461Dados.h is C++ (Qt 6); a C host calls TecladoNumericoC of Pkg_Vmk00461.h"
#endif

#include "Pkg_Vmk00461.h"

#ifdef PKG_VMK00461_SO_C
#error "Pkg_Vmk00461Dados.h: the data queries are C++ with the module's std::string; PKG_VMK00461_SO_C leaves them out"
#endif

#include "platform/cds/OleVariant.h"

#include <QString>

namespace Srv_Vmk00461 {

// The branch's open comandas as a data packet, or the error text.
PKG_VMK00461_EXPORT zel::OleVariant getConsComan(const QString& stCdFilial);
// The comanda of a card, "" when no row holds it, or the error text.
PKG_VMK00461_EXPORT zel::OleVariant getComandaMifare(const QString& stCdCartaoMifare);

} // namespace Srv_Vmk00461

#endif // PKG_VMK00461DADOS_H
