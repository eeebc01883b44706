// The telephone formatting and checks on any bytes. The formatting keeps
// only digits and the mask's "()-", the same text always gives the same
// result, and its digits are the text's own less one leading zero. The check
// answers one of the message-table keys or nothing, and passes exactly what
// the numbering rules let through.

#include "client/Telefone.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Cli_Vmk00461;

namespace {

void exige(bool ok, const char* regra) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_telefone: %s\n", regra);
        std::abort();
    }
}

bool digito(char c) { return c >= '0' && c <= '9'; }

std::string soDigitos(const std::string& s) {
    std::string d;
    for (char c : s)
        if (digito(c))
            d.push_back(c);
    return d;
}

void confereFalha(const std::string& digitos, bool celular) {
    const std::string chave = falhaTelefone(digitos, celular);
    exige(chave.empty() || chave == "Tel_Inv" || chave == "Tel_Inv_Cel" || chave == "Tel_Inv_DDD",
          "the check answers a key the message table does not have");
    if (!celular) {
        exige(chave.empty() == (digitos.size() >= 8), "a fixed line passes with 8 digits or more");
        return;
    }
    if (!chave.empty())
        return;
    exige(digitos.size() == 11 && digitos[2] == '9', "a mobile passes with 11 digits, the third a 9");
    exige(digito(digitos[0]) && digito(digitos[1]) &&
              dddValido((digitos[0] - '0') * 10 + (digitos[1] - '0')),
          "a mobile passes only with a valid area code");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);

    const std::string r = formataTelefone(texto);
    for (char c : r)
        exige(digito(c) || c == '(' || c == ')' || c == '-', "the result holds only digits and ()-");
    exige(formataTelefone(texto) == r, "the same text gives the same result");

    std::string esperado = soDigitos(texto);
    if (!esperado.empty() && esperado.front() == '0')
        esperado.erase(0, 1);
    exige(soDigitos(r) == esperado, "the digits are the text's own less one leading zero");
    if (esperado.size() < 8 || esperado.size() > 13)
        exige(r == esperado, "outside 8 to 13 digits the digits come back bare");

    // The checks see stTelefone, digits only; the raw text must not crash them.
    const std::string digitos = soDigitos(texto);
    for (bool celular : {false, true}) {
        confereFalha(digitos, celular);
        (void)falhaTelefone(texto, celular);
    }
    return 0;
}
