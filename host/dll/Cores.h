#pragma once
// Colours are integers in the platform's layout 0x00BBGGRR.

#include <QColor>

namespace dll {

inline QColor paraQColor(int corPlataforma) {
    return QColor(corPlataforma & 0xFF, (corPlataforma >> 8) & 0xFF, (corPlataforma >> 16) & 0xFF);
}

inline int deQColor(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace dll
