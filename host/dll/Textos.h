#pragma once
// The host library's small text functions.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <string>

namespace dll {

ZELDLL_EXPORT bool EmptyString(const std::string& texto);
ZELDLL_EXPORT std::string Replicate(const std::string& texto, int vezes);

template <class T>
T iif(bool condicao, T seVerdade, T seFalso) {
    return condicao ? seVerdade : seFalso;
}

// "FFCA000000" -> FF CA 00 00 00. A text that is not pairs of hex digits is an error.
ZELDLL_EXPORT std::string Hex2Bin(const std::string& hex);
// Bytes as upper-case hex, no separators. boEspacos puts one blank between
// bytes, boMaiusculas chooses upper case.
ZELDLL_EXPORT std::string Bin2HexExt(const std::string& bytes, bool boEspacos, bool boMaiusculas);

// The footer of a screen: with the fiscal flag "F1 - Menu Fiscal - " and the
// screen code ("VMK00461" is shown as "Vmk00461"); without it the code alone.
// stMostraCodigo "S" shows the code.
ZELDLL_EXPORT std::string MontaRodapeGeral(bool boUtilizaImpFis, const std::string& stCodTela,
                                        const std::string& stMostraCodigo);

} // namespace dll
