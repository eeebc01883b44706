#pragma once
// Translation of a form's texts through the loaded Qt translators; unchanged
// when none is loaded.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

class QWidget;

namespace dll {

ZELDLL_EXPORT void Trad(QWidget* form);

} // namespace dll
