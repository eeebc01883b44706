/*
 * Converts between bytes and hex text, repeats strings and composes a screen's footer. Hex2Bin and
 * MontaRodapeGeral take their wording from TextoTraduzido, so it follows the language in use, and
 * Hex2Bin reports malformed input by throwing with the offending text filled in by Formata.
 */
#include "host/dll/Textos.h"

#include "host/dll/Trad.h"

#include "platform/core/Win1252.h"

#include <string_view>

namespace dll {
namespace {

int valorHex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Lies outside 0 to 15, so the caller can detect a bad digit by its sign.
    return -1;
}

// "VMK00461" -> "Vmk00461": the code as the station's footers print it.
std::string capitaliza(const std::string& codigo) {
    QString q = zel::toQString(codigo).toLower();
    if (!q.isEmpty())
        q[0] = q[0].toUpper();
    return zel::toWin1252(q);
}

} // namespace

bool EmptyString(const std::string& texto) {
    return texto.empty();
}

std::string Replicate(const std::string& texto, int vezes) {
    std::string r;
    // A negative count must stop here: cast to size_t below it would become a huge reservation.
    if (vezes <= 0 || texto.empty())
        return r;
    r.reserve(texto.size() * std::size_t(vezes));
    for (int i = 0; i < vezes; ++i)
        r += texto;
    return r;
}

std::string Hex2Bin(const std::string& hex) {
    // Checked before the loop, which reads digits in pairs and relies on hex[i + 1] existing. An
    // empty text passes and gives an empty result.
    if (hex.size() % 2 != 0)
        throw zel::Exception(Formata(
            TextoTraduzido("Textos", "Não foi possível converter o texto hexadecimal \"%1\": número ímpar de dígitos (%2)"),
            {hex, std::to_string(hex.size())}));
    std::string r;
    r.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int alto = valorHex(hex[i]);
        const int baixo = valorHex(hex[i + 1]);
        if (alto < 0 || baixo < 0) {
            // When both digits are bad the first is reported. Positions count from 1: in "0G" the
            // index is 1 and the message says 2.
            const std::size_t pos = alto < 0 ? i : i + 1;
            throw zel::Exception(Formata(
                TextoTraduzido("Textos", "Não foi possível converter o texto hexadecimal \"%1\": \"%2\" na posição %3 "
                                         "não é um dígito hexadecimal"),
                {hex, std::string(1, hex[pos]), std::to_string(pos + 1)}));
        }
        // "CA" gives 12 and 10: 192 | 10 is 202, the byte 0xCA.
        r.push_back(char((alto << 4) | baixo));
    }
    return r;
}

std::string Bin2HexExt(const std::string& bytes, bool boEspacos, bool boMaiusculas) {
    static constexpr std::string_view kMaiusculas = "0123456789ABCDEF";
    static constexpr std::string_view kMinusculas = "0123456789abcdef";
    const std::string_view digitos = boMaiusculas ? kMaiusculas : kMinusculas;
    std::string r;
    r.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (boEspacos && i > 0)
            r.push_back(' ');
        // Where char is signed, a byte from 0x80 up would be negative and index outside the digit
        // table.
        const auto b = static_cast<unsigned char>(bytes[i]);
        r.push_back(digitos[b >> 4]);
        r.push_back(digitos[b & 0x0F]);
    }
    return r;
}

std::string MontaRodapeGeral(bool boUtilizaImpFis, const std::string& stCodTela,
                             const std::string& stMostraCodigo) {
    const std::string codigo = stMostraCodigo == "S" ? capitaliza(stCodTela) : std::string();
    if (!boUtilizaImpFis)
        return codigo;
    std::string r = TextoTraduzido("Textos", "F1 - Menu Fiscal");
    // The dash is added only with a code, so the menu text never ends in a dangling separator.
    if (!codigo.empty())
        r += " - " + codigo;
    return r;
}

} // namespace dll
