#include "host/dll/Janela.h"

#include <QApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace dll {

QWidget* JanelaAtiva() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void CentraSobre(QWidget* janela, QWidget* base) {
    if (!janela)
        return;
    QWidget* topo = base ? base->window() : nullptr;
    QScreen* tela = topo ? topo->screen() : janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->availableGeometry() : QRect();
    const QPoint centro = topo ? topo->frameGeometry().center() : area.center();

    // A window not shown yet has no frame the window manager has told of
    // (and Qt's guess at one for a native window not yet mapped can be far
    // off): it is placed by its own size.
    QRect alvo(QPoint(0, 0), janela->isVisible() ? janela->frameGeometry().size() : janela->size());
    alvo.moveCenter(centro);
    if (area.isValid()) {
        // A dialog larger than its base must not lose its buttons off screen.
        if (alvo.right() > area.right())
            alvo.moveRight(area.right());
        if (alvo.bottom() > area.bottom())
            alvo.moveBottom(area.bottom());
        if (alvo.left() < area.left())
            alvo.moveLeft(area.left());
        if (alvo.top() < area.top())
            alvo.moveTop(area.top());
    }
    janela->move(alvo.topLeft());
}

QColor CorTextoSobre(const QColor& fundo) {
    // Relative luminance (sRGB weights); the threshold favours white on the
    // saturated faces of the station (orange, red, green read white).
    const double l = 0.2126 * fundo.redF() + 0.7152 * fundo.greenF() + 0.0722 * fundo.blueF();
    return l > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

bool PodeMostrarJanelas() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace dll
