#pragma once
// What every dialog of the host libraries needs of its window: the window it
// opens over, centring over it, and a text colour that reads on a face.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <QColor>

class QWidget;

namespace dll {

// The window a new dialog opens over: the modal dialog in front (a keypad, a
// list), else the application's active window; null when there is none.
ZELDLL_EXPORT QWidget* JanelaAtiva();

// Places a top-level dialog centred over base's window, or over the screen
// when base is null, kept inside the screen's available area.
ZELDLL_EXPORT void CentraSobre(QWidget* janela, QWidget* base);

// Black or white, whichever reads better on fundo: the station's colours
// come from its parameter file and may be dark or light.
ZELDLL_EXPORT QColor CorTextoSobre(const QColor& fundo);

// True when a widget application exists and this is its thread: the
// dialogs cannot be shown otherwise.
ZELDLL_EXPORT bool PodeMostrarJanelas();

} // namespace dll
