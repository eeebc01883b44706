/*
 * Paints the keypad's symbols in code and hands them out from a table built on the first call of
 * glifo. For each symbol and state, desenha fills a square with the background from fundo, or with
 * light grey when disabled, and desenhaSimbolo draws the white strokes over it. The enum value is
 * the table index, so a new symbol needs larger array and loop bounds here and a case in both
 * switches.
 */
#include "client/GlifosTeclado.h"

#include "host/dll/Aparencia.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace Cli_Vmk00461 {
namespace {

QColor fundo(Glifo g) {
    switch (g) {
    case Glifo::Lupa: return QColor(0xCC, 0x5B, 0x2C);
    case Glifo::Corrigir: return QColor(0x80, 0x80, 0x80);
    case Glifo::Confirma: return QColor(0x27, 0xAE, 0x60);
    case Glifo::Teclado: return QColor(0x80, 0x80, 0x80);
    case Glifo::Sair: return QColor(0xE7, 0x4C, 0x3C);
    }
    return Qt::gray;
}

void desenhaSimbolo(QPainter& p, Glifo g) {
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case Glifo::Lupa:
        p.drawEllipse(QRectF(6, 6, 15, 15));
        // QPainter keeps its own copy of the pen, so a changed width counts only after another
        // setPen.
        pen.setWidth(4);
        p.setPen(pen);
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        break;
    case Glifo::Corrigir:
        // An outlined tag pointing left with a cross inside.
        dll::desenhaApagar(p, QRectF(3, 8, 28, 18), Qt::white, 2);
        break;
    case Glifo::Confirma:
        pen.setWidth(4);
        p.setPen(pen);
        p.drawPolyline(std::array{QPointF(7, 18), QPointF(14, 25), QPointF(27, 9)}.data(), 3);
        break;
    case Glifo::Teclado: {
        // An outlined rectangle holding four rows of small keys, the last
        // with a space bar.
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRoundedRect(QRectF(2, 7, 30, 21), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Keys 2.6 wide stand every 4.2 pixels: the sixth starts at 5 + 5 * 4.2 = 26 and ends at
        // 28.6, inside the frame's right side at 32.
        for (int linha = 0; linha < 3; ++linha)
            for (int col = 0; col < 6; ++col)
                p.drawRect(QRectF(5 + col * 4.2, 10 + linha * 4, 2.6, 2.4));
        p.drawRect(QRectF(9, 22, 16, 2.4));
        break;
    }
    case Glifo::Sair:
        pen.setWidth(4);
        p.setPen(pen);
        p.drawLine(QPointF(9, 9), QPointF(25, 25));
        p.drawLine(QPointF(25, 9), QPointF(9, 25));
        break;
    }
}

QImage desenha(Glifo g, bool desabilitado) {
    // 32 bits a pixel with no alpha: the pictures are opaque.
    QImage img(kLadoGlifo, kLadoGlifo, QImage::Format_RGB32);
    img.fill(desabilitado ? QColor(0xCC, 0xCC, 0xCC) : fundo(g));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    desenhaSimbolo(p, g);
    return img;
}

} // namespace

const QImage& glifo(Glifo qual, bool desabilitado) {
    static const std::array<std::array<QImage, 2>, 5> kGlifos = [] {
        std::array<std::array<QImage, 2>, 5> t;
        for (int i = 0; i < 5; ++i)
            for (int d = 0; d < 2; ++d)
                t[std::size_t(i)][std::size_t(d)] = desenha(Glifo(i), d == 1);
        return t;
    }();
    // The reference points into the static table and stays valid until statics are destroyed at
    // exit.
    return kGlifos[std::size_t(qual)][desabilitado ? 1 : 0];
}

} // namespace Cli_Vmk00461
