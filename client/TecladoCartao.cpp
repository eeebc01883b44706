// The proximity card reader of the comanda prompt: a card laid on the first
// PC/SC reader puts its identifier on display and confirms; confirm then
// looks the identifier up and hands back the card's comanda.

#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Textos.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/wbn/TPCSCConnector.h"

#include <QApplication>

namespace Cli_Vmk00461 {

namespace {
const std::string kGetData = "FFCA000000";

bool leitorPcsc(const std::string& tipo) { return tipo == "7" || tipo == "9"; }
} // namespace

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
    // The handlers reach the component through the global, never the sender,
    // and run through the dispatch guard like every event of the dialog.
    cartaoMifare->OnCardInserted = [this](QObject* s) { despacha([&] { insercaoCartaoMifare(s); }); };
    cartaoMifare->OnCardActive = [this](QObject* s) { despacha([&] { ativaCartaoMifare(s); }); };
    cartaoMifare->OnCardRemoved = [this](QObject* s) { despacha([&] { remocaoCartaoMifare(s); }); };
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
    if (!cartaoMifare)
        return;
    const std::string resposta = cartaoMifare->GetResponseFromCard(dll::Hex2Bin(kGetData));
    f_.stUidCartao = dll::Bin2HexExt(resposta, false, true);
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
