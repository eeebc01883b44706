#pragma once
// The one look of the host's dialogs (the message box, the pick list, the
// alphanumeric keyboard): their fonts, colours and the backspace sign, which
// the keypad's correct key draws too.

#include "zeldll_export.h"

#include <QColor>
#include <QFont>

#include <QSize>
#include <QWidget>

class QEvent;
class QPainter;
class QRectF;

namespace dll {

inline const QColor kCorLaranja{0xCC, 0x5B, 0x2C}; // the house outline
inline const QColor kCorCinza{0x80, 0x80, 0x80};   // keys
// Confirm and cancel faces dark enough that their white text reads.
inline const QColor kCorConfirma{0x1E, 0x84, 0x49};
inline const QColor kCorCancela{0xC0, 0x39, 0x2B};

// The contrast ratio of two colours as WCAG 2.1 defines it (1 to 21).
ZELDLL_EXPORT double Contraste(const QColor& a, const QColor& b);
// Black or white, whichever has the higher contrast on fundo (at least
// 4.58:1 on any colour).
ZELDLL_EXPORT QColor CorLegivelSobre(const QColor& fundo);

// Arial at a size in pixels: the dialogs are laid out in pixels.
ZELDLL_EXPORT QFont fonteArial(int pixels, bool negrito);

// The backspace sign, a tag pointing left with a cross inside, filling caixa,
// its outline traco pixels wide.
ZELDLL_EXPORT void desenhaApagar(QPainter& p, const QRectF& caixa, const QColor& cor, qreal traco);

// What a host's application style sheet sets on every widget behind its
// form's back, besides font and palette: a styled background and border,
// and minimum and maximum sizes. The host library's own painted widgets keep
// the sizes their form gave them and put them back after each polish.
class ZELDLL_EXPORT TamanhosDoForm {
public:
    void lembra(const QWidget& w);
    // A widget its form places itself (no layout) keeps the size it was given.
    void lembraTamanho(const QSize& s) { tamanho_ = s; }
    // After a Polish or StyleChange event: undoes what the style sheet set.
    void restaura(QWidget& w, const QEvent& e) const;

private:
    QSize minimo_{0, 0};
    QSize maximo_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSize tamanho_; // invalid: a layout places the widget
};

} // namespace dll
