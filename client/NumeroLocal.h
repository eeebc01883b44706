#pragma once
// The station's number format: its decimal separator and the check that a
// typed value is a number, both read from the system locale at each use.

#include <string>

namespace Cli_Vmk00461 {

// The locale's decimal separator as one Windows-1252 byte.
char separadorDecimal();

// Whether the text converts to a finite number under the locale: its
// decimal separator, no group separators, an optional sign and exponent.
bool ehNumero(const std::string& texto);

} // namespace Cli_Vmk00461
