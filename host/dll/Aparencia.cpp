/*
 * Supplies the dialogs' shared font, contrast arithmetic and backspace sign, and undoes what a
 * style sheet does to a painted widget. Text colour is picked by comparing luminance ratios. The
 * size keeper works in two steps: limits are recorded first, then reapplied on style events.
 */
#include "host/dll/Aparencia.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dll {

QFont fonteArial(int pixels, bool negrito) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

namespace {

// Undoes each channel's sRGB gamma before weighting, so black gives 0 and white 1.
double luminancia(const QColor& c) {
    auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * canal(rgb.redF()) + 0.7152 * canal(rgb.greenF()) + 0.0722 * canal(rgb.blueF());
}

} // namespace

// Argument order does not matter; the 0.05 also keeps the divisor above zero: black with white
// gives 1.05 / 0.05 = 21.
double Contraste(const QColor& a, const QColor& b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor CorLegivelSobre(const QColor& fundo) {
    return Contraste(fundo, Qt::black) >= Contraste(fundo, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

void desenhaApagar(QPainter& p, const QRectF& caixa, const QColor& cor, qreal traco) {
    // The sign's proportions: the point takes the first 2/7 of the width,
    // the cross stands in the body, a fifth of the height in from its edges.
    const qreal x = caixa.x(), y = caixa.y(), w = caixa.width(), h = caixa.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, traco, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath etiqueta;
    etiqueta.moveTo(x, y + h / 2);
    etiqueta.lineTo(x + w * 2 / 7, y);
    etiqueta.lineTo(x + w, y);
    etiqueta.lineTo(x + w, y + h);
    etiqueta.lineTo(x + w * 2 / 7, y + h);
    etiqueta.closeSubpath();
    p.drawPath(etiqueta);
    // In a 28 by 18 box the point ends at x = 8 and the cross, centred on (17, 9), reaches 5 each
    // way.
    const qreal cx = x + w * 17 / 28, meio = h * 5 / 18, cy = y + h / 2;
    p.drawLine(QPointF(cx - meio, cy - meio), QPointF(cx + meio, cy + meio));
    p.drawLine(QPointF(cx + meio, cy - meio), QPointF(cx - meio, cy + meio));
    p.restore();
}

// Call once the form has set its limits; without it, restaura puts back 0 and QWIDGETSIZE_MAX.
void TamanhosDoForm::lembra(const QWidget& w) {
    minimo_ = w.minimumSize();
    maximo_ = w.maximumSize();
}

void TamanhosDoForm::restaura(QWidget& w, const QEvent& e) const {
    if (e.type() != QEvent::Polish && e.type() != QEvent::StyleChange)
        return;
    if (w.testAttribute(Qt::WA_StyledBackground))
        w.setAttribute(Qt::WA_StyledBackground, false);
    if (!w.isWindow() && w.autoFillBackground())
        w.setAutoFillBackground(false); // the painted widgets fill their own

    if (w.minimumSize() != minimo_)
        w.setMinimumSize(minimo_);
    if (w.maximumSize() != maximo_)
        w.setMaximumSize(maximo_);
    // Comes after the limits, because resize is clamped to whichever are in force.
    if (tamanho_.isValid() && w.size() != tamanho_)
        w.resize(tamanho_);
}

} // namespace dll
