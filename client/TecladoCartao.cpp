// The proximity card reader of the comanda prompt: a card laid on the first
// PC/SC reader puts its identifier on display and confirms; confirm then
// looks the identifier up and hands back the card's comanda.
//
// The reader is never waited for here: the component connects and sends
// GET DATA on a thread of its own, and card active and the answer arrive as
// events of the loop like card inserted and removed. A card event that comes
// while another window is modal over the keypad (the list, a message, the
// alphanumeric keyboard, the fiscal menu) is held until that window has
// closed: the keypad never confirms under it, so the value handed back and
// boMifare always agree.

#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Mensagem.h"
#include "host/dll/Textos.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Trad.h"
#include "host/wbn/TPCSCConnector.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <deque>

namespace Cli_Vmk00461 {

namespace {
const std::string kGetData = "FFCA000000";
// How often held card events look whether the window over the keypad has gone.
constexpr int kRetencaoMs = 50;

bool leitorPcsc(const std::string& tipo) { return tipo == "7" || tipo == "9"; }
} // namespace

// The card events of one dialog, in order: run at once through the dispatch
// guard, or held while another window is modal over the dialog.
class EventosCartao : public QObject {
public:
    explicit EventosCartao(TfrmTecladoGenerico* dialogo) : QObject(dialogo), dialogo_(dialogo) {
        espera_.setInterval(kRetencaoMs);
        connect(&espera_, &QTimer::timeout, this, [this] { entregaRetidos(); });
    }

    // A component's event bound to a handler of the dialog.
    Pkg_Wbn00738::TNotifyEvent liga(void (TfrmTecladoGenerico::*handler)(QObject*), bool insercao) {
        return [this, handler, insercao](QObject* s) {
            entrega([d = dialogo_, s, handler] { (d->*handler)(s); }, insercao);
        };
    }
    Pkg_Wbn00738::TResponseEvent ligaResposta() {
        return [this](QObject* s, const Pkg_Wbn00738::TCardResponse& r) {
            entrega([d = dialogo_, s, r] { d->respostaCartaoMifare(s, r); }, false);
        };
    }

    void entrega(std::function<void()> evento, bool insercao) {
        QWidget* porCima = janelaPorCima();
        if (!porCima && retidos_.empty()) {
            dialogo_->despacha(evento);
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

    // Shows the message that the card did not answer; a card laid while it
    // is up closes it.
    void avisaSemResposta(const std::function<void()>& mostra) {
        struct Fim {
            bool& aberto;
            ~Fim() { aberto = false; }
        } fim{avisoAberto_};
        avisoAberto_ = true;
        mostra();
    }

private:
    QWidget* janelaPorCima() const {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != dialogo_ ? modal : nullptr;
    }

    void entregaRetidos() {
        if (entregando_ || janelaPorCima())
            return;
        espera_.stop();
        entregando_ = true;
        // One at a time: a held event may open a window of its own, and the
        // ones behind it then wait for that one.
        while (!retidos_.empty() && !janelaPorCima() && !dialogo_->fechando()) {
            const std::function<void()> evento = std::move(retidos_.front());
            retidos_.pop_front();
            dialogo_->despacha(evento);
        }
        entregando_ = false;
        if (dialogo_->fechando())
            retidos_.clear();
        else if (!retidos_.empty())
            espera_.start();
    }

    TfrmTecladoGenerico* const dialogo_;
    std::deque<std::function<void()>> retidos_;
    QTimer espera_;
    bool entregando_ = false;
    bool avisoAberto_ = false;
};

void TfrmTecladoGenerico::InicializaCartaoMifare() {
    if (!leitorPcsc(f_.stIdTipoProx))
        return;
    if (cartaoMifare) {
        auto* velho = cartaoMifare;
        cartaoMifare = nullptr;
        delete velho;
    }
    cartaoMifare = new Pkg_Wbn00738::TPCSCConnector(QCoreApplication::instance());
    cartaoDesteDialogo_ = true;
    if (!eventosCartao_)
        eventosCartao_ = new EventosCartao(this);
    // The handlers reach the component through the global, never the sender,
    // and run through the dispatch guard like every event of the dialog.
    auto* eventos = eventosCartao_;
    cartaoMifare->OnCardInserted = eventos->liga(&TfrmTecladoGenerico::insercaoCartaoMifare, true);
    cartaoMifare->OnCardActive = eventos->liga(&TfrmTecladoGenerico::ativaCartaoMifare, false);
    cartaoMifare->OnCardRemoved = eventos->liga(&TfrmTecladoGenerico::remocaoCartaoMifare, false);
    cartaoMifare->OnCardResponse = eventos->ligaResposta();
    desconectaCartaoMifare();
    FechaCartaoMifare();
    cartaoMifare->Init();
    if (cartaoMifare->NumReaders() > 0) {
        cartaoMifare->SetReaderNum(0);
        cartaoMifare->Open();
    }
}

void TfrmTecladoGenerico::FechaCartaoMifare() {
    if (cartaoMifare && cartaoMifare->IsReaderOpen())
        cartaoMifare->Close();
}

void TfrmTecladoGenerico::desconectaCartaoMifare() {
    if (cartaoMifare && cartaoMifare->Connected())
        cartaoMifare->Connect();
}

void TfrmTecladoGenerico::insercaoCartaoMifare(QObject*) {
    if (cartaoMifare)
        cartaoMifare->Connect();
}

void TfrmTecladoGenerico::ativaCartaoMifare(QObject*) {
    if (cartaoMifare)
        cartaoMifare->SendToCard(dll::Hex2Bin(kGetData));
}

void TfrmTecladoGenerico::respostaCartaoMifare(QObject*, const Pkg_Wbn00738::TCardResponse& r) {
    if (!cartaoMifare)
        return;
    if (r.timedOut) {
        // The keypad stays open for typing or for the card laid again.
        const std::string texto = dll::TextoTraduzido(
            "TfrmTecladoGenerico", "O cartão não respondeu. Aproxime o cartão do leitor novamente.");
        eventosCartao_->avisaSemResposta([&] { mostra(texto, dll::tmErro, f_.stIdEsquema); });
        return;
    }
    if (!r.ok)
        throw zel::Exception(r.error);
    f_.stUidCartao = dll::Bin2HexExt(r.answer, false, true);
    defineDisplay(f_.stUidCartao);
    // Masked entry hands back the hidden value: the card's goes there too.
    if (f_.boMascarado)
        f_.stValorOculto = f_.stUidCartao;
    boMifare = true;
    sbtEnterClick(sbtEnter);
}

void TfrmTecladoGenerico::remocaoCartaoMifare(QObject*) { desconectaCartaoMifare(); }

void TfrmTecladoGenerico::FormClose(QObject*) {
    if (leitorPcsc(f_.stIdTipoProx) && cartaoMifare) {
        auto* c = cartaoMifare;
        cartaoMifare = nullptr;
        cartaoDesteDialogo_ = false;
        delete c;
    }
}

void TfrmTecladoGenerico::liberaCartaoDaFalha() {
    if (cartaoDesteDialogo_ && cartaoMifare) {
        auto* c = cartaoMifare;
        cartaoMifare = nullptr;
        delete c;
    }
    cartaoDesteDialogo_ = false;
}

} // namespace Cli_Vmk00461
