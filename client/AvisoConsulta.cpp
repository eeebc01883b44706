/*
 * Paints an opaque rounded plate with one centred line of text, at a place and with words fixed on
 * construction.
 */
#include "client/AvisoConsulta.h"

#include <QPainter>

namespace Cli_Vmk00461 {

namespace {
const QColor kFundo(0xEE, 0xEE, 0xEE);
const QColor kTexto(0x40, 0x40, 0x40); // 9.7:1 on its ground
} // namespace

AvisoConsulta::AvisoConsulta(QWidget* pai, const QWidget& display, const QFont& fonte,
                             const QString& texto)
    : QWidget(pai), fonte_(fonte), texto_(texto) {
    setObjectName(QStringLiteral("avisoConsulta"));
    // Clicks go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied once, in the coordinates of the display's parent: pai must share that origin, and a
    // display later moved or resized is not followed.
    setGeometry(display.geometry());
    setAccessibleName(texto);
    hide();
}

void AvisoConsulta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kFundo);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setFont(fonte_);
    p.setPen(kTexto);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, texto_);
}

} // namespace Cli_Vmk00461
