#pragma once
// Picks Qt's display platform before the application object exists: Qt
// aborts the process when the one it picks cannot start.

namespace teclado {

// With no display named (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM),
// Qt's offscreen platform; with an X display named, checks that it opens.
// Throws zel::Exception when it does not.
void preparaPlataforma();

} // namespace teclado
