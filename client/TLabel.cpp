#include "client/TLabel.h"

#include "host/dll/Acessivel.h"
#include "platform/core/Win1252.h"

#include <QFontMetrics>

namespace Cli_Vmk00461 {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TLabel::setCaption(const std::string& caption) {
    const bool mudou = caption != caption_;
    caption_ = caption;
    setText(zel::paraQString(caption));
    ajustaTamanho();
    if (mudou)
        dll::AvisaValorMudou(this);
}

void TLabel::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    ajustaTamanho();
}

void TLabel::setFontColor(const QColor& c) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

QColor TLabel::fontColor() const { return palette().color(QPalette::WindowText); }

void TLabel::setFontPointSize(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    ajustaTamanho();
}

void TLabel::ajustaTamanho() {
    if (!autoSize_)
        return;
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(text());
    const int h = fm.height();
    if (alignment() & Qt::AlignRight) {
        const int direita = geometry().right();
        setGeometry(direita - w + 1, y(), w, h);
    } else {
        setGeometry(x(), y(), w, h);
    }
}

} // namespace Cli_Vmk00461
