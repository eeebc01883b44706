#pragma once
// What every dialog of the host libraries needs of its window: the window it
// opens over, centring over it, and a text colour that reads on a face.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <QColor>

class QDialog;
class QWidget;

namespace dll {

// The window a new dialog opens over: the dialog in front (a keypad, a list,
// one drawn inside the keypad's window), else the application's active
// window, else the one top-level window shown; null when there is none.
ZELDLL_EXPORT QWidget* JanelaAtiva();

// Shows a dialog of the host libraries modally over its parent and returns
// QDialog::exec's result. Under Wayland the compositor gives the keyboard
// back to the window below only when the closed window's close animation is
// over (about a second on weston), and a key typed meanwhile is lost: so a
// dialog that opens over one of our modal dialogs is drawn inside that
// dialog's own window, which keeps the keyboard throughout, and a dialog of
// its own asks for activation when shown. Elsewhere it is plain exec().
ZELDLL_EXPORT int ExecutaModal(QDialog* dialogo);

// Makes base's window the transient parent of janela's, so that the
// compositor or window manager keeps janela above it.
ZELDLL_EXPORT void PrendeSobre(QWidget* janela, QWidget* base);

// True when the application's windows are Wayland surfaces.
ZELDLL_EXPORT bool SobWayland();

// Under Wayland a window of ours is hidden only once the compositor has
// answered its last frame. Qt 6.4's Wayland plugin frees a window's pending
// frame callback on the GUI thread when the window is hidden, while its own
// event thread may be freeing the same callback on the compositor's answer:
// the host then aborts inside libwayland ("wl_proxy_unref: Assertion
// `proxy->refcount > 0' failed"). A dialog's done() asks this first: true
// means the close is put off (keys and taps to the dialog are dropped
// meanwhile) and done(resultado) is called again once the frame is
// answered, or after 100 ms when the compositor sends no answer (a hidden
// output); that call, and every call elsewhere than under Wayland or for a
// dialog drawn inside another window, gets false.
ZELDLL_EXPORT bool AdiaFechamento(QDialog* dialogo, int resultado);

// Places a top-level dialog centred over base's window, or over the screen
// when base is null, kept inside the screen's available area; a dialog
// drawn inside another window is centred in its parent.
ZELDLL_EXPORT void CentraSobre(QWidget* janela, QWidget* base);

// Black or white, whichever reads better on fundo: the station's colours
// come from its parameter file and may be dark or light.
ZELDLL_EXPORT QColor CorTextoSobre(const QColor& fundo);

// True when a widget application exists and this is its thread: the
// dialogs cannot be shown otherwise.
ZELDLL_EXPORT bool PodeMostrarJanelas();

} // namespace dll
