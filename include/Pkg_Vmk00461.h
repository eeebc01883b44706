#ifndef PKG_VMK00461_H
#define PKG_VMK00461_H
/* What the keypad module exports to its host.
 *
 * Texts are 8-bit strings in the host's Windows code page (Windows-1252).
 * The keypad is modal: every entry shows it and returns when the operator
 * closes it. Link with the module (CMake: Pkg_Vmk00461::Pkg_Vmk00461,
 * pkg-config: Pkg_Vmk00461) or load libPkg_Vmk00461.so.1 with dlopen.
 *
 * The C++ entries take std::string. A C++ host built with another string
 * (libc++, or libstdc++ with _GLIBCXX_USE_CXX11_ABI=0) defines
 * PKG_VMK00461_SO_C before including this header: it then declares the C
 * entry alone. The data module's queries are in Pkg_Vmk00461Dados.h.
 */

#include "pkg_vmk00461_export.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry for hosts in C or any language with a C interface.
 *
 * The same call as TecladoNumerico: texts NUL-terminated, a null pointer
 * being an empty text. Returns 1 when the operator confirmed and 0 when not
 * (or when the call failed, the message having been shown to the operator);
 * the value is left NUL-terminated in stRetorno. A value that does not fit in
 * tamRetorno bytes with its NUL returns -1 and leaves stRetorno empty; a null
 * stRetorno or a tamRetorno of 0 returns -1. No error escapes as anything but
 * these results. */
PKG_VMK00461_EXPORT int TecladoNumericoC(char *stRetorno, size_t tamRetorno,
                                         const char *stCabecalho, const char *stTitulo,
                                         const char *stMsgVazio, int inTamanho, int boPonto,
                                         int boVirgula, int boMascarado, const char *stInfo,
                                         int boReserva);

typedef int (*TTecladoNumericoC)(char *, size_t, const char *, const char *, const char *, int,
                                 int, int, int, const char *, int);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus) && !defined(PKG_VMK00461_SO_C)
/* The C++ entries pass std::string: the host must build with the module's
 * standard library and its string layout. */
#include <string>

#if defined(_LIBCPP_VERSION)
#error "Pkg_Vmk00461.h: the module's C++ entries take libstdc++'s std::string; with libc++ define PKG_VMK00461_SO_C and call TecladoNumericoC"
#elif defined(_GLIBCXX_USE_CXX11_ABI) && !_GLIBCXX_USE_CXX11_ABI
#error "Pkg_Vmk00461.h: the module's C++ entries take the C++11 std::string (_GLIBCXX_USE_CXX11_ABI=1); with the old string define PKG_VMK00461_SO_C and call TecladoNumericoC"
#endif

// TecladoNumerico shows the modal numeric keypad and returns true when the
// operator confirmed. stRetorno then receives the value; on cancel it
// receives "0" ("" in telephone entry), or the hidden value in masked entry.
// It is left as it was only when the call fails: an error (shown to the
// operator), a call from a thread other than the GUI thread, or the host's
// window deleted while the keypad was open.

namespace Pkg_Wbn00738 { class TPCSCConnector; }

namespace Cli_Vmk00461 {

class TfrmTecladoGenerico;

PKG_VMK00461_EXPORT bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                     const std::string& stTitulo, const std::string& stMsgVazio,
                     int inTamanho, bool boPonto, bool boVirgula, bool boMascarado,
                     const std::string& stInfo, bool boReserva);

// The dialog of the call in progress, or null.
PKG_VMK00461_EXPORT extern TfrmTecladoGenerico* frmTecladoGenerico;
// The host executable's folder with a trailing separator, from load to unload.
PKG_VMK00461_EXPORT extern std::string stDsDirCad;
// The value on display came from a card; kept after the call.
PKG_VMK00461_EXPORT extern bool boMifare;
// The card reader of an open comanda dialog, or null.
PKG_VMK00461_EXPORT extern Pkg_Wbn00738::TPCSCConnector* cartaoMifare;

} // namespace Cli_Vmk00461

namespace Srv_Vmk00461 {

class TrdmTecladoGenerico;
PKG_VMK00461_EXPORT extern TrdmTecladoGenerico* rdmTecladoGenerico;

} // namespace Srv_Vmk00461

// The entry under its plain name, for hosts that look it up with dlsym.
extern "C" PKG_VMK00461_EXPORT bool TecladoNumerico(std::string& stRetorno,
                                                    const std::string& stCabecalho,
                                                    const std::string& stTitulo,
                                                    const std::string& stMsgVazio, int inTamanho,
                                                    bool boPonto, bool boVirgula, bool boMascarado,
                                                    const std::string& stInfo, bool boReserva);
using TTecladoNumerico = bool (*)(std::string&, const std::string&, const std::string&,
                                  const std::string&, int, bool, bool, bool,
                                  const std::string&, bool);
#endif /* __cplusplus && !PKG_VMK00461_SO_C */

#endif /* PKG_VMK00461_H */
