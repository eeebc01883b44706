#pragma once
// The card events of one keypad, in order: run at once through the dialog's
// dispatch guard, or held while another window is modal over the keypad
// (the list, a message, the alphanumeric keyboard, the fiscal menu) until
// that window has closed, so that the keypad never confirms under it.

#include "host/wbn/TPCSCConnector.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace Cli_Vmk00461 {

class TfrmTecladoGenerico;
class TfrmTecladoGenericoPrivado;

class EventosCartao : public QObject {
public:
    explicit EventosCartao(TfrmTecladoGenerico* dialogo);

    // A component's event bound to a handler of the dialog.
    Pkg_Wbn00738::TNotifyEvent liga(void (TfrmTecladoGenerico::*handler)(QObject*), bool insercao);
    Pkg_Wbn00738::TResponseEvent ligaResposta();

    // Shows the message that the card did not answer; a card laid while it
    // is up closes it.
    void avisaSemResposta(const std::function<void()>& mostra);
    // Events held for a keypad that is closing or gone are dropped.
    void descarta() { retidos_.clear(); espera_.stop(); }

private:
    void entrega(std::function<void()> evento, bool insercao);
    QWidget* janelaPorCima() const;
    void entregaRetidos();

    TfrmTecladoGenerico* const dialogo_;
    TfrmTecladoGenericoPrivado& d_;
    std::deque<std::function<void()>> retidos_;
    QTimer espera_;
    bool entregando_ = false;
    bool avisoAberto_ = false;
};

} // namespace Cli_Vmk00461
