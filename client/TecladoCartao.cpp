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
#include "client/EventosCartao.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Mensagem.h"
#include "host/dll/Textos.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Trad.h"
#include "host/wbn/TPCSCConnector.h"

#include <cstdio>

namespace Cli_Vmk00461 {

namespace {
const std::string kGetData = "FFCA000000";
} // namespace

void TfrmTecladoGenerico::InicializaCartaoMifare() {
    if (!d->modo.cartao)
        return;
    // The dialog owns its reader; the global shows it to the host.
    d->libera();
    d->cartao = std::make_unique<Pkg_Wbn00738::TPCSCConnector>(nullptr);
    cartaoMifare = d->cartao.get();
    if (!d->eventosCartao)
        d->eventosCartao = new EventosCartao(this);
    // The handlers reach the component through the global, never the sender,
    // and run through the dispatch guard like every event of the dialog.
    auto* eventos = d->eventosCartao;
    auto& c = *d->cartao;
    c.OnCardInserted = eventos->liga(&TfrmTecladoGenerico::insercaoCartaoMifare, true);
    c.OnCardActive = eventos->liga(&TfrmTecladoGenerico::ativaCartaoMifare, false);
    c.OnCardRemoved = eventos->liga(&TfrmTecladoGenerico::remocaoCartaoMifare, false);
    c.OnCardResponse = eventos->ligaResposta();
    desconectaCartaoMifare();
    FechaCartaoMifare();
    c.Init();
    if (c.NumReaders() > 0) {
        c.SetReaderNum(0);
        c.Open();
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

void TfrmTecladoGenericoPrivado::respostaCartaoMifare(QObject*,
                                                       const Pkg_Wbn00738::TCardResponse& r) {
    if (!cartao)
        return;
    if (r.timedOut) {
        // The keypad stays open for typing or for the card laid again.
        const std::string texto = dll::TextoTraduzido(
            "TfrmTecladoGenerico", "O cartão não respondeu. Aproxime o cartão do leitor novamente.");
        eventosCartao->avisaSemResposta([&] { mostra(texto, dll::tmErro, estacao.stIdEsquema); });
        return;
    }
    if (!r.ok)
        throw zel::Exception(r.error);
    stUidCartao = dll::Bin2HexExt(r.answer, false, true);
    altera([&](EntradaTeclado& e) { e.leCartao(stUidCartao); });
    defineMifare(true);
    q->sbtEnterClick(q->sbtEnter);
}

void TfrmTecladoGenerico::remocaoCartaoMifare(QObject*) { desconectaCartaoMifare(); }

void TfrmTecladoGenerico::FormClose(QObject*) { d->libera(); }

void TfrmTecladoGenericoPrivado::libera() {
    // The one place the dialog's reader goes: its held events first, then
    // the component, which ends its threads and drops what they had not
    // delivered.
    if (eventosCartao)
        eventosCartao->descarta();
    if (!cartao)
        return;
    if (cartaoMifare == cartao.get())
        cartaoMifare = nullptr;
    cartao.reset();
    cartaoSuspenso_ = false;
}

void TfrmTecladoGenericoPrivado::suspendeCartao() {
    // Closed, so that it neither delivers a card to the keypad over it nor
    // is freed by it.
    cartaoSuspenso_ = cartao && cartao->IsReaderOpen();
    if (cartaoSuspenso_)
        cartao->Close();
}

void TfrmTecladoGenericoPrivado::retomaCartao() {
    frmTecladoGenerico = q;
    cartaoMifare = cartao.get();
    boMifare = mifare_;
    if (!cartaoSuspenso_ || !cartao)
        return;
    cartaoSuspenso_ = false;
    try {
        cartao->Open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot reopen the card reader of the keypad below: %s\n", e.what());
    }
}

} // namespace Cli_Vmk00461
