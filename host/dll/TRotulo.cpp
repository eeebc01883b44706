/*
 * Draws a label from values the label stores itself. The font, alignment, margin and wrap setters
 * write both that copy and QLabel's, then ask for a repaint; paintEvent, sizeHint and
 * heightForWidth read the stored copy. Measuring and drawing text share flags(), so wrapped text
 * is measured the way it is drawn. The sizing calls also record their result in tamanhos_, which
 * event() consults after QLabel has handled an event.
 */
#include "host/dll/TRotulo.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace dll {

TRotulo::TRotulo(QWidget* parent) : TRotulo(QString(), parent) {}

TRotulo::TRotulo(const QString& texto, QWidget* parent)
    : QLabel(texto, parent), fonte_(QStringLiteral("Arial")), corTexto_(Qt::black) {
    fonte_.setPixelSize(12);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void TRotulo::setFont(const QFont& fonte) {
    fonte_ = fonte;
    QLabel::setFont(fonte);
    updateGeometry();
    update();
}

void TRotulo::setAlignment(Qt::Alignment alinhamento) {
    alinhamento_ = alinhamento;
    QLabel::setAlignment(alinhamento);
    update();
}

void TRotulo::setMargin(int margem) {
    margem_ = margem;
    QLabel::setMargin(margem);
    updateGeometry();
    update();
}

void TRotulo::setWordWrap(bool quebra) {
    quebra_ = quebra;
    QLabel::setWordWrap(quebra);
    updateGeometry();
    update();
}

void TRotulo::setFixedSize(int w, int h) {
    QLabel::setFixedSize(w, h);
    tamanhos_.lembra(*this);
}

void TRotulo::setFixedWidth(int w) {
    QLabel::setFixedWidth(w);
    tamanhos_.lembra(*this);
}

void TRotulo::setMinimumHeight(int h) {
    QLabel::setMinimumHeight(h);
    tamanhos_.lembra(*this);
}

void TRotulo::setGeometry(int x, int y, int w, int h) {
    QLabel::setGeometry(x, y, w, h);
    // Records size() rather than w and h, because QWidget clamps the request to the minimum and
    // maximum sizes.
    tamanhos_.lembraTamanho(size());
}

void TRotulo::resize(int w, int h) {
    QLabel::resize(w, h);
    tamanhos_.lembraTamanho(size());
}

bool TRotulo::event(QEvent* e) {
    // QLabel goes first, so that the restore acts on whatever its handling changed.
    const bool r = QLabel::event(e);
    tamanhos_.restaura(*this, *e);
    return r;
}

void TRotulo::setCorTexto(const QColor& cor) {
    corTexto_ = cor;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, cor);
    setPalette(p);
    update();
}

void TRotulo::setCorFundo(const QColor& cor) {
    corFundo_ = cor;
    update();
}

int TRotulo::flags() const {
    return int(alinhamento_) | (quebra_ ? int(Qt::TextWordWrap) : 0);
}

QSize TRotulo::sizeHint() const {
    // A picture takes precedence over text and is measured in logical pixels: 200x100 at ratio 2
    // with margin 3 gives 106x56.
    if (!pixmap().isNull())
        return pixmap().deviceIndependentSize().toSize() + QSize(2 * margem_, 2 * margem_);
    const QFontMetrics fm(fonte_);
    // Wrapping is masked out to get the unwrapped width; the font height keeps an empty text one
    // line tall.
    const QRect r = fm.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4), flags() & ~Qt::TextWordWrap, text());
    return QSize(r.width(), std::max(r.height(), fm.height())) + QSize(2 * margem_, 2 * margem_);
}

QSize TRotulo::minimumSizeHint() const {
    if (!quebra_)
        return sizeHint();
    return QSize(2 * margem_ + 1, heightForWidth(std::max(width(), 1)));
}

int TRotulo::heightForWidth(int largura) const {
    const QFontMetrics fm(fonte_);
    // Kept at 1 or more: width 6 with margin 4 would otherwise leave -2.
    const int util = std::max(1, largura - 2 * margem_);
    const QRect r = fm.boundingRect(QRect(0, 0, util, INT_MAX / 4), flags(), text());
    return std::max(r.height(), fm.height()) + 2 * margem_;
}

void TRotulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (corFundo_.isValid())
        p.fillRect(rect(), corFundo_);
    const QRect area = rect().adjusted(margem_, margem_, -margem_, -margem_);
    if (!pixmap().isNull()) {
        QRect alvo(QPoint(0, 0), pixmap().deviceIndependentSize().toSize());
        // A picture is centred whatever alinhamento_ says, and is not scaled to fit.
        alvo.moveCenter(area.center());
        p.drawPixmap(alvo.topLeft(), pixmap());
        return;
    }
    p.setFont(fonte_);
    p.setPen(corTexto_);
    p.drawText(area, flags(), text());
}

} // namespace dll
