#include "host/wbn/TecladoTela_p.h"

#include "host/dll/Aparencia.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Pkg_Wbn00738 {
namespace {

// The backspace sign of the keypad, drawn in the key's text colour.
QImage glifoApagar(const QColor& cor) {
    QImage img(30, 22, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The 2-pixel inset leaves an even margin: 2 + 26 + 2 = 30 across, 2 + 18 + 2 = 22 down.
    dll::desenhaApagar(p, QRectF(2, 2, 26, 18), cor, 2);
    return img;
}

} // namespace

dll::TBlendedBitBtn* criaTecla(QWidget* pai, const QString& nome, const QString& texto,
                               const EstiloTecla& estilo) {
    auto* b = new dll::TBlendedBitBtn(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setFont(estilo.fonte);
    b->setColor(estilo.face);
    b->setFontColor(estilo.texto);
    b->setFixedSize(estilo.tamanho);
    return b;
}

void montaTeclado(QWidget* pai, QGridLayout* grade, const EstiloTecla& estilo,
                  const AcoesTeclado& acoes) {
    static const char* const kLinhas[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int linha = 0; linha < 4; ++linha) {
        // The third row's nine letters leave column 9 free for backspace; the last row's seven
        // leave columns 7 to 9 for space and clear.
        int coluna = 0;
        for (const char* c = kLinhas[linha]; *c; ++c, ++coluna) {
            const QChar ch = QLatin1Char(*c);
            auto* b = criaTecla(pai, QStringLiteral("btn") + ch, QString(ch), estilo);
            // The callback is captured by copy, so acoes may be a temporary; with pai as context,
            // the connection ends when pai is destroyed.
            QObject::connect(b, &QAbstractButton::clicked, pai, [f = acoes.aoTeclar, ch] { f(ch); });
            grade->addWidget(b, linha, coluna);
        }
    }

    auto* apaga = criaTecla(pai, QStringLiteral("btnApaga"), QString(), estilo);
    apaga->setGlyph(glifoApagar(estilo.texto));
    apaga->setGlyphDisabled(glifoApagar(Qt::white));
    // The shared keys' texts are catalogued under "Comum", where Trad looks last.
    apaga->setHint(QString::fromUtf8(QT_TRANSLATE_NOOP("Comum", "Apagar")));
    apaga->setAccessibleName(apaga->toolTip());
    QObject::connect(apaga, &QAbstractButton::clicked, pai, [f = acoes.aoApagar] { f(); });
    grade->addWidget(apaga, 2, 9);

    EstiloTecla largo = estilo;
    // Two keys plus the gap they span: 52-pixel keys spaced by 6 give 110. The grid's spacing must
    // therefore be set before this call.
    largo.tamanho.setWidth(estilo.tamanho.width() * 2 + grade->horizontalSpacing());
    auto* espaco = criaTecla(pai, QStringLiteral("btnEspaco"), QString::fromUtf8(QT_TRANSLATE_NOOP("Comum", "Espaço")), largo);
    QObject::connect(espaco, &QAbstractButton::clicked, pai,
                     [f = acoes.aoTeclar] { f(QLatin1Char(' ')); });
    grade->addWidget(espaco, 3, 7, 1, 2);

    if (acoes.aoLimpar) {
        EstiloTecla pequeno = estilo;
        // A 22-pixel font becomes 13; a font sized in points reports -1 and gets the minimum of
        // 10.
        pequeno.fonte.setPixelSize(std::max(10, estilo.fonte.pixelSize() * 3 / 5));
        auto* limpa = criaTecla(pai, QStringLiteral("btnLimpa"), QString::fromUtf8(QT_TRANSLATE_NOOP("Comum", "Limpar")), pequeno);
        QObject::connect(limpa, &QAbstractButton::clicked, pai, [f = acoes.aoLimpar] { f(); });
        grade->addWidget(limpa, 3, 9);
    }
}

double fatorQueCabe(const QWidget* base, int variavel, int fixo) {
    const QScreen* tela = base ? base->screen() : QGuiApplication::primaryScreen();
    if (!tela || variavel <= 0)
        return 1;
    const double cabe = double(tela->availableGeometry().width() - fixo) / variavel;
    return std::clamp(cabe, 1 / std::max(1.0, tela->devicePixelRatio()), 1.0);
}

QSize escala(QSize tamanho, double fator) {
    return QSize(int(tamanho.width() * fator), int(tamanho.height() * fator));
}

QChar caractereDigitado(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return {};
    const QString t = e->text();
    if (t.size() != 1)
        return {};
    const QChar c = t.front();
    if (c != QLatin1Char(' ') && !c.isLetterOrNumber())
        return {};
    // A letter the station's code page lacks would come back as "?".
    if (zel::toWin1252(t) == "?")
        return {};
    return c;
}

} // namespace Pkg_Wbn00738
