#pragma once
// What a screen reader hears of a value display: a label whose accessible
// name says what it holds and whose accessible value is the text it shows
// (the stars of a masked entry, never what they hide), with a value-change
// event each time that text changes.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

class QLabel;
class QString;

namespace dll {

// Makes rotulo such a display, named nome.
ZELDLL_EXPORT void TornaDisplay(QLabel* rotulo, const QString& nome);

// Tells the screen reader that a display's shown text changed; nothing for
// any other label, or while no screen reader listens. A display that shows
// only part of its text (the end of a long one) passes the whole of what
// it stands for as valor.
ZELDLL_EXPORT void AvisaValorMudou(QLabel* rotulo);
ZELDLL_EXPORT void AvisaValorMudou(QLabel* rotulo, const QString& valor);

} // namespace dll
