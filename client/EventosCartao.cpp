#include "client/EventosCartao.h"

#include "client/TfrmTecladoGenerico_p.h"

#include <QApplication>
#include <QDialog>

namespace Cli_Vmk00461 {

namespace {
// How often held card events look whether the window over the keypad has gone.
constexpr int kRetencaoMs = 50;
} // namespace

EventosCartao::EventosCartao(TfrmTecladoGenerico* dialogo)
    : QObject(dialogo), dialogo_(dialogo), d_(privado(*dialogo)) {
    espera_.setInterval(kRetencaoMs);
    connect(&espera_, &QTimer::timeout, this, [this] { entregaRetidos(); });
}

Pkg_Wbn00738::TNotifyEvent EventosCartao::liga(void (TfrmTecladoGenerico::*handler)(QObject*),
                                               bool insercao) {
    return [this, handler, insercao](QObject* s) {
        entrega([d = dialogo_, s, handler] { (d->*handler)(s); }, insercao);
    };
}

Pkg_Wbn00738::TResponseEvent EventosCartao::ligaResposta() {
    return [this](QObject* s, const Pkg_Wbn00738::TCardResponse& r) {
        entrega([&d = d_, s, r] { d.respostaCartaoMifare(s, r); }, false);
    };
}

void EventosCartao::entrega(std::function<void()> evento, bool insercao) {
    QWidget* porCima = janelaPorCima();
    if (!porCima && retidos_.empty()) {
        d_.despacha(evento);
        return;
    }
    retidos_.push_back(std::move(evento));
    espera_.start();
    // A card laid again under the message that the card did not answer:
    // the message gives way (it is the window over the keypad then).
    if (insercao && avisoAberto_)
        if (auto* aviso = qobject_cast<QDialog*>(porCima))
            aviso->reject();
}

void EventosCartao::avisaSemResposta(const std::function<void()>& mostra) {
    struct Fim {
        bool& aberto;
        ~Fim() { aberto = false; }
    } fim{avisoAberto_};
    avisoAberto_ = true;
    mostra();
}

QWidget* EventosCartao::janelaPorCima() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != dialogo_ ? modal : nullptr;
}

void EventosCartao::entregaRetidos() {
    if (entregando_ || janelaPorCima())
        return;
    espera_.stop();
    entregando_ = true;
    // One at a time: a held event may open a window of its own, and the
    // ones behind it then wait for that one.
    while (!retidos_.empty() && !janelaPorCima() && !d_.fechando()) {
        const std::function<void()> evento = std::move(retidos_.front());
        retidos_.pop_front();
        d_.despacha(evento);
    }
    entregando_ = false;
    if (d_.fechando())
        retidos_.clear();
    else if (!retidos_.empty())
        espera_.start();
}

} // namespace Cli_Vmk00461
