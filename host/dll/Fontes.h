#pragma once
// A station where fontconfig finds no font draws every text as empty boxes.
// Said once, on standard error, where the technician who reads the log
// finds why the keys are blank.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

namespace dll {

// One line on standard error, the first time it is called in a process
// with a GUI application whose fonts draw no digit of the keys.
ZELDLL_EXPORT void AvisaSemFontes();

} // namespace dll
