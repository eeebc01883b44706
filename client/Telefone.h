#pragma once
// Brazilian telephone numbers as the keypad shows and checks them.

#include <string>

namespace Cli_Vmk00461 {

// The digits of the text laid into the template of their count (8 to 13
// digits, one leading zero dropped first); other counts come back as bare digits.
std::string formataTelefone(const std::string& texto);

// Whether a two-digit number is an area code in use in Brazil.
bool dddValido(int ddd);

// The check a confirmed telephone must pass: the message-table key of the
// failure, or the empty text when the digits pass.
std::string falhaTelefone(const std::string& digitos, bool boCelular);

} // namespace Cli_Vmk00461
