#include "client/TeclasVk.h"

#include "platform/core/Win1252.h"

#include <QKeyEvent>

namespace Cli_Vmk00461 {

Word codigoVirtual(const QKeyEvent& e) {
    const int k = e.key();
    // Letters and digits share their codes with the virtual keys.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return Word(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return Word(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    default: return 0;
    }
}

// The flags add up, and FormKeyDown compares the whole set with ssAlt, so Alt+Shift+T does not
// count as Alt+T.
TShiftState estadoShift(const QKeyEvent& e) {
    TShiftState s = 0;
    const auto m = e.modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    return s;
}

char caractereDigitado(const QKeyEvent& e) {
    const auto m = e.modifiers();
    if ((m & Qt::AltModifier) || (m & Qt::ControlModifier))
        return 0;
    const QString t = e.text();
    if (t.size() != 1 || t.at(0).unicode() < 0x20 || t.at(0).unicode() == 0x7F)
        return 0;
    const std::string b = zel::toWin1252(t);
    if (b.size() != 1 || (b[0] == '?' && t.at(0) != QLatin1Char('?')))
        return 0;
    return b[0];
}

} // namespace Cli_Vmk00461
