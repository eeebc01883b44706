/*
 * Measures and paints a label with the font kept in fonte_ and its own colours, so that what a
 * host's style imposes does not show. event and changeEvent pass font changes to fonte_, and event
 * also saves the form's settings around a polish. sizeHint, minimumSizeHint, heightForWidth and
 * paintEvent share that font and flags(), which keeps the measured size in step with what is
 * drawn.
 */
#include "host/dll/TRotulo.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace dll {

TRotulo::TRotulo(QWidget* parent) : TRotulo(QString(), parent) {}

TRotulo::TRotulo(const QString& texto, QWidget* parent) : QLabel(texto, parent), corTexto_(Qt::black) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    fonte_.define(font());
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

bool TRotulo::event(QEvent* e) {
    if (e->type() == QEvent::DynamicPropertyChange && fonte_.evento(*this, *e)) {
        updateGeometry();
        update();
    }
    if (e->type() != QEvent::Polish && e->type() != QEvent::StyleChange)
        return QLabel::event(e);
    // What the form set before the style polished the label is what it draws.
    const Qt::Alignment alinhamento = alignment();
    const int margem = margin();
    const bool quebra = wordWrap();
    TamanhosDoForm forma;
    forma.lembra(*this);
    forma.lembraTamanho(size());
    bool r;
    {
        // Polimento lives just for the base call; its scope must close before the saved settings
        // are put back below.
        const FonteDoForm::Polimento polimento(fonte_);
        r = QLabel::event(e);
    }
    if (alignment() != alinhamento)
        setAlignment(alinhamento);
    if (margin() != margem)
        setMargin(margem);
    if (wordWrap() != quebra)
        setWordWrap(quebra);
    forma.restaura(*this, *e);
    return r;
}

void TRotulo::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange && fonte_.evento(*this, *e)) {
        updateGeometry();
        update();
    }
}

// Painting reads corTexto_, so a palette changed later by the host does not alter the drawn
// colour; the palette entry only keeps the widget's own state in line.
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

void TRotulo::setMostraFim(bool mostra) {
    mostraFim_ = mostra;
    update();
}

// Qt::TextShowMnemonic is left out, so an ampersand in the text is drawn as a plain character.
int TRotulo::flags() const {
    return int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
}

QSize TRotulo::sizeHint() const {
    const int m = margin();
    // A picture takes precedence over the text. Its size is in logical units: 64 x 64 pixels at
    // ratio 2 with margin 4 ask for 40 x 40.
    if (!pixmap().isNull())
        return pixmap().deviceIndependentSize().toSize() + QSize(2 * m, 2 * m);
    const QFontMetrics fm(fonte_.fonte());
    // A quarter of INT_MAX leaves room for rectangle sums without overflow. With wrapping masked
    // out only the text's own line breaks count, and an empty text still gets one line's height.
    const QRect r = fm.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4), flags() & ~Qt::TextWordWrap, text());
    return QSize(r.width(), std::max(r.height(), fm.height())) + QSize(2 * m, 2 * m);
}

QSize TRotulo::minimumSizeHint() const {
    if (!wordWrap())
        return sizeHint();
    // A wrapped label may shrink to one pixel of text width; its minimum height follows the
    // current width.
    return QSize(2 * margin() + 1, heightForWidth(std::max(width(), 1)));
}

int TRotulo::heightForWidth(int largura) const {
    const QFontMetrics fm(fonte_.fonte());
    const int m = margin();
    // With a width of 100 and a margin of 4 the text wraps within 92, and 8 is added to its
    // height.
    const int util = std::max(1, largura - 2 * m);
    const QRect r = fm.boundingRect(QRect(0, 0, util, INT_MAX / 4), flags(), text());
    return std::max(r.height(), fm.height()) + 2 * m;
}

void TRotulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (corFundo_.isValid())
        p.fillRect(rect(), corFundo_);
    const int m = margin();
    const QRect area = rect().adjusted(m, m, -m, -m);
    if (!pixmap().isNull()) {
        QRect alvo(QPoint(0, 0), pixmap().deviceIndependentSize().toSize());
        alvo.moveCenter(area.center());
        p.drawPixmap(alvo.topLeft(), pixmap());
        return;
    }
    p.setFont(fonte_.fonte());
    p.setPen(corTexto_);
    int f = flags();
    if (mostraFim_ && !wordWrap() && QFontMetrics(fonte_.fonte()).horizontalAdvance(text()) > area.width()) {
        // Laid from the right edge, the start runs off the left one.
        f = (f & ~int(Qt::AlignHorizontal_Mask)) | int(Qt::AlignRight);
        // The overflow would otherwise be drawn over the left margin: a text of 150 in an area of
        // 92 starts 58 pixels before it.
        p.setClipRect(area);
    }
    p.drawText(area, f, text());
}

} // namespace dll
