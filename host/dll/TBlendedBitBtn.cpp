#include "host/dll/TBlendedBitBtn.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <iterator>

namespace dll {

namespace {

// The rounded face, drawn once for each size, colour and radius and then
// copied: filling an antialiased rounded path costs more than all the rest
// of a button's paint, and a keypad paints seventeen of them as it opens.
QPixmap faceArredondada(QSize tamanho, const QColor& cor, int raio, qreal dpr) {
    // The key packs the inputs into UTF-16 units: cheaper to build than
    // text, and no other user of the cache makes keys of this shape.
    const auto w = unsigned(tamanho.width()), h = unsigned(tamanho.height()), r = unsigned(raio);
    const QRgb rgba = cor.rgba();
    const char16_t k[] = {
        u'z', u'e', u'l', u'F',
        char16_t(w >> 16), char16_t(w), char16_t(h >> 16), char16_t(h),
        char16_t(r >> 16), char16_t(r), char16_t(rgba >> 16), char16_t(rgba),
        char16_t(qRound(dpr * 100)),
    };
    const QString chave(reinterpret_cast<const QChar*>(k), qsizetype(std::size(k)));
    QPixmap face;
    if (QPixmapCache::find(chave, &face))
        return face;
    face = QPixmap(tamanho * dpr);
    face.setDevicePixelRatio(dpr);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cor);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tamanho)), raio, raio);
    }
    QPixmapCache::insert(chave, face);
    return face;
}

} // namespace

TBlendedBitBtn::TBlendedBitBtn(QWidget* parent)
    : QAbstractButton(parent),
      face_(0x80, 0x80, 0x80),
      // The system's text and window colours on a default system, fixed:
      // taken from the palette they would follow the host's, or the form's
      // black window, and a held key would lose its digit.
      facePressed_(Qt::black),
      textPressed_(Qt::white),
      faceDisabled_(0xCC, 0xCC, 0xCC),
      textDisabled_(Qt::white),
      fontColor_(Qt::white) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    fonte_.define(font());
    // The form previews every key; a button holding the focus would eat
    // Space and Enter before the form saw them.
    setFocusPolicy(Qt::NoFocus);
}

void TBlendedBitBtn::setColor(const QColor& face) {
    face_ = face;
    update();
}

void TBlendedBitBtn::setColorPressed(const QColor& face, const QColor& text) {
    facePressed_ = face;
    textPressed_ = text;
    update();
}

void TBlendedBitBtn::setColorDisabled(const QColor& face, const QColor& text) {
    faceDisabled_ = face;
    textDisabled_ = text;
    update();
}

void TBlendedBitBtn::setFontColor(const QColor& c) {
    fontColor_ = c;
    update();
}

void TBlendedBitBtn::setGlyph(const QImage& glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

void TBlendedBitBtn::setGlyphDisabled(const QImage& glyph) {
    glyphDisabled_ = glyph;
    update();
}

void TBlendedBitBtn::setGlyphLayout(GlyphLayout layout) {
    layout_ = layout;
    updateGeometry();
    update();
}

void TBlendedBitBtn::setMargin(int margin) {
    margin_ = margin;
    updateGeometry();
    update();
}

void TBlendedBitBtn::setSpacing(int spacing) {
    spacing_ = spacing;
    updateGeometry();
    update();
}

void TBlendedBitBtn::setCornerRadius(int radius) {
    radius_ = std::max(0, radius);
    update();
}

void TBlendedBitBtn::setHint(const QString& hint) {
    // The tool tip is what Qt shows on hover, after the platform's delay.
    setToolTip(hint);
}

QColor TBlendedBitBtn::currentFace() const {
    if (!isEnabled())
        return faceDisabled_;
    if (isDown())
        return facePressed_;
    return face_;
}

QColor TBlendedBitBtn::currentTextColor() const {
    if (!isEnabled())
        return textDisabled_;
    if (isDown())
        return textPressed_;
    return fontColor_;
}

const QImage& TBlendedBitBtn::currentGlyph() const {
    // A button given no disabled glyph keeps its own rather than showing none.
    if (!isEnabled() && !glyphDisabled_.isNull())
        return glyphDisabled_;
    return glyph_;
}

QSize TBlendedBitBtn::sizeHint() const {
    const QFontMetrics fm(fonte_.fonte());
    const QString t = text();
    const int tw = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    const int th = t.isEmpty() ? 0 : fm.height();
    const int gw = glyph_.isNull() ? 0 : glyph_.width();
    const int gh = glyph_.isNull() ? 0 : glyph_.height();
    const int entre = (tw && gw) ? spacing_ : 0;
    const int borda = std::max(margin_, 6);
    if (layout_ == GlyphLayout::Top)
        return {std::max(gw, tw) + 2 * borda, gh + entre + th + 2 * borda};
    return {gw + entre + tw + 2 * borda, std::max(gh, th) + 2 * borda};
}

bool TBlendedBitBtn::event(QEvent* e) {
    if (e->type() == QEvent::DynamicPropertyChange && fonte_.evento(*this, *e)) {
        updateGeometry();
        update();
    }
    if (e->type() != QEvent::Polish && e->type() != QEvent::StyleChange)
        return QAbstractButton::event(e);
    // What the form set before the style polished the button is what it draws.
    TamanhosDoForm forma;
    forma.lembra(*this);
    forma.lembraTamanho(size());
    bool r;
    {
        const FonteDoForm::Polimento polimento(fonte_);
        r = QAbstractButton::event(e);
    }
    forma.restaura(*this, *e);
    return r;
}

void TBlendedBitBtn::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::FontChange && fonte_.evento(*this, *e)) {
        updateGeometry();
        update();
    }
}

void TBlendedBitBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, faceArredondada(size(), currentFace(), radius_, devicePixelRatio()));
    const QImage& glifo = currentGlyph();
    const QString t = text(); // shared with the button, not copied
    const int gw = glifo.isNull() ? 0 : glifo.width();
    const int gh = glifo.isNull() ? 0 : glifo.height();
    const QFontMetrics fm(fonte_.fonte());
    const int th = t.isEmpty() ? 0 : fm.height();
    p.setFont(fonte_.fonte());
    p.setPen(currentTextColor());

    if (layout_ == GlyphLayout::Top) {
        const int entre = (gh && th) ? spacing_ : 0;
        const int topo = margin_ >= 0 ? margin_ : (height() - (gh + entre + th)) / 2;
        if (gh)
            p.drawImage(QPoint((width() - gw) / 2, topo), glifo);
        if (th)
            p.drawText(QRect(0, topo + gh + entre, width(), th), Qt::AlignHCenter | Qt::AlignTop, t);
        return;
    }

    const int tw = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    const int entre = (gw && tw) ? spacing_ : 0;
    // With a margin the glyph stands at it and the text is centred in what is
    // left; without one glyph and text are centred together.
    const int esquerda = margin_ >= 0 ? margin_ : (width() - (gw + entre + tw)) / 2;
    if (gw)
        p.drawImage(QPoint(esquerda, (height() - gh) / 2), glifo);
    if (!t.isEmpty()) {
        const int x = esquerda + gw + entre;
        if (margin_ >= 0)
            p.drawText(QRect(x, 0, width() - x - margin_, height()), Qt::AlignCenter, t);
        else
            p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, t);
    }
}

} // namespace dll
