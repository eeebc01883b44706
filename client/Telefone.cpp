#include "client/Telefone.h"

#include <array>
#include <string_view>

namespace Cli_Vmk00461 {
namespace {

// Edit masks by digit count, from 8 to 13: "9" takes a digit, the other
// characters are literals inserted between them.
constexpr std::array<std::string_view, 6> kMascaras = {
    "9999-9999",
    "99999-9999",
    "(99)9999-9999",
    "(99)99999-9999",
    "99(99)9999-9999",
    "99(99)99999-9999",
};

} // namespace

std::string formataTelefone(const std::string& texto) {
    std::string digitos;
    for (char c : texto)
        if (c >= '0' && c <= '9')
            digitos.push_back(c);
    if (!digitos.empty() && digitos.front() == '0')
        digitos.erase(0, 1);
    const std::size_t n = digitos.size();
    if (n < 8 || n > 13)
        return digitos;
    std::string r;
    std::size_t i = 0;
    for (char m : kMascaras[n - 8])
        r.push_back(m == '9' ? digitos[i++] : m);
    return r;
}

bool dddValido(int ddd) {
    // The area codes in use, by tens: bit d of entry t is code 10*t + d.
    static constexpr std::array<unsigned, 10> kPorDezena = {
        0,
        0b1111111110, // 11-19
        0b0110010110, // 21 22 24 27 28
        0b0110111110, // 31-35 37 38
        0b1111111110, // 41-49
        0b0000111010, // 51 53 54 55
        0b1111111110, // 61-69
        0b1010111010, // 71 73 74 75 77 79
        0b1111111110, // 81-89
        0b1111111110, // 91-99
    };
    if (ddd < 0 || ddd > 99)
        return false;
    return (kPorDezena[std::size_t(ddd / 10)] >> (ddd % 10)) & 1u;
}

std::string falhaTelefone(const std::string& digitos, bool boCelular) {
    if (boCelular) {
        if (digitos.size() != 11)
            return "Tel_Inv_Cel";
        const int ddd = (digitos[0] - '0') * 10 + (digitos[1] - '0');
        if (!dddValido(ddd))
            return "Tel_Inv_DDD";
        if (digitos[2] != '9')
            return "Tel_Inv_Cel";
        return {};
    }
    return digitos.size() < 8 ? "Tel_Inv" : std::string();
}

} // namespace Cli_Vmk00461
