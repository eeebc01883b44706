#pragma once
// The host may or may not be a Qt program. The keypad needs a QApplication:
// with none, one is made and kept for the process, once a display platform
// is known to be reachable (Qt would otherwise abort the process).

namespace Cli_Vmk00461 {

// Null when the calling thread may show widgets, else why it may not: the
// application's thread, or with no application yet the process's main
// thread, which then makes it.
const char* recusaThread();

// Raises zel::Exception saying why when no widget can be shown.
void garanteAplicacao();

} // namespace Cli_Vmk00461
