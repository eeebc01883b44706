#include "client/TShape.h"

#include <QPainter>

namespace Cli_Vmk00461 {

TShape::TShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TShape::setBrushColor(const QColor& c) { brush_ = c; update(); }

void TShape::setPen(const QColor& c, int width) {
    pen_ = c;
    penWidth_ = width;
    update();
}

void TShape::setGeometry(int x, int y, int w, int h) {
    QWidget::setGeometry(x, y, w, h);
    tamanhos_.lembraTamanho(size());
}

bool TShape::event(QEvent* e) {
    const bool r = QWidget::event(e);
    // A host's style sheet sets no size or background on the design's shape.
    tamanhos_.restaura(*this, *e);
    return r;
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), brush_);
    if (penWidth_ > 0) {
        // The outline lies inside the shape's bounds, as the toolkit draws it.
        const int w = penWidth_;
        p.fillRect(0, 0, width(), w, pen_);
        p.fillRect(0, height() - w, width(), w, pen_);
        p.fillRect(0, 0, w, height(), pen_);
        p.fillRect(width() - w, 0, w, height(), pen_);
    }
}

} // namespace Cli_Vmk00461
