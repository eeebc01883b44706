#include "client/TLabel.h"

#include "host/dll/Acessivel.h"
#include "platform/core/Win1252.h"

#include <QFontMetrics>

namespace Cli_Vmk00461 {

TLabel::TLabel(QWidget* parent) : TRotulo(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWordWrap(false);
}

void TLabel::setCaption(const std::string& caption) {
    const QString texto = zel::toQString(caption);
    const bool mudou = texto != text();
    setText(texto);
    ajustaTamanho();
    if (mudou)
        dll::AvisaValorMudou(this);
}

std::string TLabel::Caption() const { return zel::toWin1252(text()); }

void TLabel::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    ajustaTamanho();
}

void TLabel::setFontPointSize(int points) {
    QFont f = fonte();
    f.setPointSize(points);
    setFont(f);
    ajustaTamanho();
}

void TLabel::ajustaTamanho() {
    if (!autoSize_)
        return;
    const QFontMetrics fm(fonte());
    const int w = fm.horizontalAdvance(text());
    const int h = fm.height();
    if (alinhamento() & Qt::AlignRight) {
        // QRect's right edge is x + width - 1: at x 126 and width 138 it is 263, and a text 100
        // wide moves x to 164.
        const int direita = geometry().right();
        setGeometry(direita - w + 1, y(), w, h);
    } else {
        setGeometry(x(), y(), w, h);
    }
}

} // namespace Cli_Vmk00461
