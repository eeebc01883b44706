#pragma once
// Turns a Qt key event into what the original toolkit handed its forms: the
// virtual-key code with the Shift, Alt and Ctrl state for the key-down
// handler, and the typed character (one Windows-1252 byte) for key-press.

#include "client/TiposVcl.h"

class QKeyEvent;

namespace Cli_Vmk00461 {

// The virtual-key code of the key, 0 for a key the keypad has no code for.
Word codigoVirtual(const QKeyEvent& evento);
TShiftState estadoShift(const QKeyEvent& evento);
// The character the key types, 0 when it types none: control characters,
// Alt or Ctrl combinations (the toolkit sends those as system keys) and
// characters Windows-1252 cannot hold.
char caractereDigitado(const QKeyEvent& evento);

} // namespace Cli_Vmk00461
