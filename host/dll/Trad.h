#pragma once
// Translation of a form's texts through the loaded Qt translators; unchanged
// when none is loaded.

#include "platform/core/Exception.h"

class QWidget;

namespace dll {

ZEL_EXPORT void Trad(QWidget* form);

} // namespace dll
