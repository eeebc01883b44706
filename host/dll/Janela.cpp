#include "host/dll/Janela.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace dll {
namespace {

// The dialogs drawn inside another window, innermost last.
std::vector<QPointer<QDialog>>& embutidos() {
    static std::vector<QPointer<QDialog>> pilha;
    return pilha;
}

// A key, a tap, a click or a touch of the operator's.
bool entradaDoOperador(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// The shade over the window below a dialog drawn inside it: it takes the
// taps meant for that window and the keys the dialog leaves, so that the
// window below stays as blocked as under a modal dialog of its own.
class Veu : public QWidget {
public:
    explicit Veu(QWidget* topo) : QWidget(topo) {
        setObjectName(QStringLiteral("veuModal"));
        setFocusPolicy(Qt::NoFocus);
        setGeometry(topo->rect());
        topo->installEventFilter(this);
    }

protected:
    // The window below takes its new size when the compositor says so
    // (full screen comes later than asked): the shade follows it, and the
    // dialog stays centred.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (alvo == parentWidget() && e->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            for (QWidget* filho : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                CentraSobre(filho, this);
        }
        return QWidget::eventFilter(alvo, e);
    }
    bool event(QEvent* e) override {
        if (!entradaDoOperador(e->type()))
            return QWidget::event(e);
        e->accept();
        return true;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

// Draws d inside topo's window until it closes. A dialog larger than the
// window makes it full screen meanwhile: the compositor keeps a window where
// it placed it as it grows, which would leave the dialog partly off the
// screen, and brings it back where it was afterwards.
int executaDentro(QDialog* d, QWidget* topo) {
    QWidget* const pai = d->parentWidget();
    const Qt::WindowFlags tipo = d->windowFlags();
    const QSize minimo = topo->minimumSize();
    const QSize maximo = topo->maximumSize();
    const QSize tamanho = topo->size();

    d->ensurePolished();
    if (QLayout* l = d->layout())
        l->activate();
    if (!d->testAttribute(Qt::WA_Resized))
        d->adjustSize();
    const bool cresce = !topo->isFullScreen()
                        && (d->width() > tamanho.width() || d->height() > tamanho.height());
    if (cresce) {
        topo->setMinimumSize(0, 0);
        topo->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        topo->showFullScreen();
    }

    QPointer<Veu> veu = new Veu(topo);
    veu->show();
    veu->raise();
    d->setParent(veu, Qt::Widget);
    embutidos().push_back(d);

    const QPointer<QDialog> vivo(d);
    const QPointer<QWidget> topoVivo(topo);
    d->show();
    if (QWidget* foco = QApplication::focusWidget(); !foco || !d->isAncestorOf(foco))
        d->setFocus(Qt::ActiveWindowFocusReason);
    const int resultado = d->exec();

    auto& pilha = embutidos();
    for (auto i = pilha.begin(); i != pilha.end();)
        i = (!*i || *i == vivo) ? pilha.erase(i) : i + 1;
    if (vivo) {
        vivo->hide();
        vivo->setParent(pai, tipo);
    }
    delete veu.data();
    if (topoVivo) {
        if (cresce) {
            topoVivo->showNormal();
            topoVivo->setMinimumSize(minimo);
            topoVivo->setMaximumSize(maximo);
            topoVivo->resize(tamanho);
        }
        // The keys go on to the window below, with no gap.
        if (QWidget* dentro = JanelaAtiva(); dentro && dentro->window() == topoVivo)
            dentro->setFocus(Qt::ActiveWindowFocusReason);
    }
    return resultado;
}

// Waits for the compositor's answer to a dialog's last frame, then closes
// the dialog. Qt delivers a window's update request only once no frame of
// it is pending: its arrival means the plugin's event thread is done with
// the frame callback, and nothing is painted between it and the close.
class FechamentoAdiado : public QObject {
public:
    FechamentoAdiado(QDialog* d, int resultado)
        : QObject(d), janela_(d->windowHandle()), resultado_(resultado) {
        setObjectName(QStringLiteral("fechamentoAdiado"));
        janela_->installEventFilter(this);
        qApp->installEventFilter(this);
        QTimer::singleShot(100, this, [this] { conclui(); });
        janela_->requestUpdate();
    }

    // Once concluded, the close it put off comes back through done() and
    // goes on; it is deleted on the next turn of the loop.
    bool concluido() const { return concluido_; }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (alvo == janela_ && e->type() == QEvent::UpdateRequest) {
            conclui();
            return true;
        }
        if (entradaDoOperador(e->type()) && alvo->isWidgetType()
            && static_cast<QWidget*>(alvo)->window() == parent())
            return true;
        return QObject::eventFilter(alvo, e);
    }

private:
    void conclui() {
        if (concluido_)
            return;
        concluido_ = true;
        qApp->removeEventFilter(this);
        if (janela_)
            janela_->removeEventFilter(this);
        deleteLater();
        static_cast<QDialog*>(parent())->done(resultado_);
    }

    QPointer<QWindow> janela_;
    int resultado_;
    bool concluido_ = false;
};

// Over one of our modal dialogs (the keypad, or a dialog drawn inside it).
bool sobreDialogoModal(QWidget* topo) {
    return qobject_cast<QDialog*>(topo) && topo->isVisible()
           && topo == QApplication::activeModalWidget();
}

} // namespace

QWidget* JanelaAtiva() {
    auto& pilha = embutidos();
    while (!pilha.empty() && (!pilha.back() || !pilha.back()->isVisible()))
        pilha.pop_back();
    if (!pilha.empty())
        return pilha.back();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* ativa = QApplication::activeWindow())
        return ativa;
    // Under a compositor with no seat no window is ever active: the one
    // top-level window shown is the host's.
    QWidget* unica = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType t = w->windowType();
        if (!w->isVisible() || t == Qt::Popup || t == Qt::ToolTip || t == Qt::Desktop
            || t == Qt::SplashScreen)
            continue;
        if (unica)
            return nullptr;
        unica = w;
    }
    return unica;
}

bool SobWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool AdiaFechamento(QDialog* dialogo, int resultado) {
    if (!dialogo || !SobWayland() || !dialogo->isWindow() || !dialogo->isVisible()
        || !dialogo->windowHandle())
        return false;
    // A second close while the first waits keeps the first's result.
    if (auto* espera = dialogo->findChild<QObject*>(QStringLiteral("fechamentoAdiado"),
                                                    Qt::FindDirectChildrenOnly))
        return !static_cast<FechamentoAdiado*>(espera)->concluido();
    new FechamentoAdiado(dialogo, resultado);
    return true;
}

void PrendeSobre(QWidget* janela, QWidget* base) {
    if (!janela || !base || janela->window() == base->window())
        return;
    janela->winId();
    if (QWindow* w = janela->windowHandle())
        w->setTransientParent(base->window()->windowHandle());
}

int ExecutaModal(QDialog* dialogo) {
    QWidget* base = dialogo->parentWidget();
    QWidget* topo = base ? base->window() : nullptr;
    if (!SobWayland())
        return dialogo->exec();
    if (topo && sobreDialogoModal(topo))
        return executaDentro(dialogo, topo);
    // A window of its own: the compositor may give it the keyboard only
    // when asked, with the token of the window that has it (xdg-activation).
    QTimer::singleShot(0, dialogo, [dialogo] {
        if (dialogo->isVisible())
            dialogo->activateWindow();
    });
    return dialogo->exec();
}

void CentraSobre(QWidget* janela, QWidget* base) {
    if (!janela)
        return;
    if (!janela->isWindow()) {
        if (QWidget* pai = janela->parentWidget()) {
            QRect alvo(QPoint(0, 0), janela->size());
            alvo.moveCenter(pai->rect().center());
            janela->move(std::max(alvo.left(), 0), std::max(alvo.top(), 0));
        }
        return;
    }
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
