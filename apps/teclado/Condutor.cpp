#include "apps/teclado/Condutor.h"

#include "host/dll/Janela.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPointingDevice>
#include <QWidget>

#include <iostream>

namespace teclado {
namespace {

// Time for each step to be handled, and for a window it opened to show.
constexpr int kIntervaloMs = 40;
constexpr int kProcuraMs = 20;

void avisa(const QString& texto) {
    std::cerr << "teclado: " << texto.toStdString() << std::endl;
}

QString descreve(const QWidget* janela) {
    return janela->objectName().isEmpty()
               ? QString::fromLatin1(janela->metaObject()->className())
               : janela->objectName();
}

// The event carries one point in three frames: widget, window and screen. botoes is the state
// after the event, so a press passes the left button and a release passes none, while the button
// that changed is the left one in both.
void enviaMouse(QWidget* alvo, QEvent::Type tipo, Qt::MouseButtons botoes) {
    const QPointF local = QRectF(alvo->rect()).center();
    const QPointF global = alvo->mapToGlobal(local);
    const QPointF naJanela = alvo->window()->mapFromGlobal(global);
    QMouseEvent e(tipo, local, naJanela, global, Qt::LeftButton, botoes, Qt::NoModifier,
                  QPointingDevice::primaryPointingDevice());
    // sendEvent returns after the event is handled, so e can live on the stack; postEvent would
    // take ownership of it.
    QCoreApplication::sendEvent(alvo, &e);
}

} // namespace

Condutor::Condutor(std::vector<PassoRoteiro> passos, QString arquivoFoto, QObject* parent)
    : QObject(parent), passos_(std::move(passos)), arquivoFoto_(std::move(arquivoFoto)) {
    procura_.setInterval(kProcuraMs);
    connect(&procura_, &QTimer::timeout, this, &Condutor::procuraTeclado);
}

void Condutor::inicia() {
    // A screenshot without a script still needs the search, because the first picture is taken
    // when the window is found.
    if (!passos_.empty() || !arquivoFoto_.isEmpty())
        procura_.start();
}

void Condutor::procuraTeclado() {
    QWidget* janela = QApplication::activeModalWidget();
    if (!janela)
        return;
    // Another tick after this point would start a second chain over the same script.
    procura_.stop();
    if (!arquivoFoto_.isEmpty())
        salvaFoto(janela);
    agendaProximo(kIntervaloMs);
}

void Condutor::agendaProximo(int ms) {
    // At the end of the script nothing is scheduled and the chain simply stops.
    if (proximo_ < passos_.size())
        QTimer::singleShot(ms, this, &Condutor::executaProximo);
}

void Condutor::executaProximo() {
    // The index moves on before delivery: a nested loop can enter this method again before entrega
    // returns, and it must find the next step, not this one.
    const PassoRoteiro passo = passos_[proximo_++];
    if (passo.tipo == PassoRoteiro::Tipo::Espera) {
        // The pause replaces the usual gap: after {WAIT:500} the next step comes in 500 ms, not
        // 40.
        agendaProximo(passo.ms);
        return;
    }
    // Before delivering: the delivery may not return until a nested loop ends.
    agendaProximo(kIntervaloMs);
    entrega(passo);
}

// The dialog in front, even one drawn inside the keypad's window.
QWidget* Condutor::janelaAtiva() {
    return dll::JanelaAtiva();
}

void Condutor::entrega(const PassoRoteiro& passo) {
    QWidget* janela = janelaAtiva();
    if (!janela) {
        avisa(QStringLiteral("no window is open for %1; skipped").arg(passo.origem));
        return;
    }
    switch (passo.tipo) {
    case PassoRoteiro::Tipo::Tecla: digita(janela, passo); break;
    case PassoRoteiro::Tipo::Clique: clica(janela, passo); break;
    case PassoRoteiro::Tipo::Foto: salvaFoto(janela); break;
    case PassoRoteiro::Tipo::Espera: break;
    }
}

// The window previews every key itself and its controls take no focus, so
// the key goes to the window.
void Condutor::digita(QWidget* janela, const PassoRoteiro& passo) {
    const auto modificadores = passo.modificadores;
    // The press may close and delete the window. QPointer then turns null and the release is
    // dropped.
    QPointer<QWidget> alvo(janela);
    QKeyEvent press(QEvent::KeyPress, passo.tecla, modificadores, passo.texto);
    QCoreApplication::sendEvent(alvo, &press);
    if (!alvo)
        return;
    QKeyEvent release(QEvent::KeyRelease, passo.tecla, modificadores, passo.texto);
    QCoreApplication::sendEvent(alvo, &release);
}

void Condutor::clica(QWidget* janela, const PassoRoteiro& passo) {
    QWidget* controle = janela->findChild<QWidget*>(passo.controle);
    if (!controle) {
        avisa(QStringLiteral("the window %1 has no control named %2; %3 skipped")
                  .arg(descreve(janela), passo.controle, passo.origem));
        return;
    }
    // sendEvent would reach a hidden widget too, which no user could click.
    if (!controle->isVisible()) {
        avisa(QStringLiteral("%1 is hidden in the window %2; %3 skipped")
                  .arg(passo.controle, descreve(janela), passo.origem));
        return;
    }
    // This is a notice only. The events are still sent, and Qt ignores mouse events on a disabled
    // widget.
    if (!controle->isEnabled())
        avisa(QStringLiteral("%1 is disabled; the click does nothing").arg(passo.controle));

    // A real press and release at the centre: the control reacts on release,
    // and that may open a nested loop.
    QPointer<QWidget> alvo(controle);
    enviaMouse(alvo, QEvent::MouseButtonPress, Qt::LeftButton);
    if (alvo)
        enviaMouse(alvo, QEvent::MouseButtonRelease, Qt::NoButton);
}

void Condutor::salvaFoto(QWidget* janela) {
    // Every picture goes to the same file, so a later {SHOT} replaces the earlier one.
    const QPixmap foto = janela->grab();
    if (!foto.save(arquivoFoto_, "PNG")) {
        avisa(QStringLiteral("cannot save the screenshot %1: the file cannot be written")
                  .arg(arquivoFoto_));
        return;
    }
    std::cerr << "screenshot: " << arquivoFoto_.toStdString() << std::endl;
}

} // namespace teclado
