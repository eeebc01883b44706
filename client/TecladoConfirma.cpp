// Confirm and cancel, the only operations that close the dialog. Confirm's
// checks run in a fixed order; each that fails shows its message, clears
// what it names and ends in the silent abort, leaving the dialog open.

#include "client/Cli_Vmk00461.h"
#include "client/NumeroLocal.h"
#include "client/TLabel.h"
#include "client/Telefone.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Mensagem.h"
#include "host/dll/TMessages.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

namespace Cli_Vmk00461 {

namespace {
// The message-table and check texts in the operator's language, as shown;
// every check compares with the texts as written.
std::string traduzido(const std::string& texto) { return dll::TraduzTexto("TfrmTecladoGenerico", texto); }
std::string valorDeveSerInformado() {
    return dll::TextoTraduzido("TfrmTecladoGenerico", "Valor deve ser informado.");
}
}

void TfrmTecladoGenerico::sbtEnterClick(QObject*) {
    if (f_.stMsgVazio != "X") {
        if (dll::EmptyString(display())) {
            recusa(f_.stMsgVazio == "MFe" ? valorDeveSerInformado() : f_.stMsgVazio, dll::tmAviso,
                   f_.stIdEsquema, &TfrmTecladoGenerico::limpaValor);
        }
        if (!f_.boMascarado && !f_.boTelefone && !boMifare && f_.stMsgVazio != "MFe" &&
            !ehNumero(display())) {
            recusa(traduzido(msgPadrao->Msg("VALOR_INVALIDO")), dll::tmAviso, f_.stIdEsquema,
                   &TfrmTecladoGenerico::limpaValor);
        }
    }
    if (lblCabec->Caption() == "C\xF3" "digo NSU" && dll::EmptyString(display())) {
        recusa(traduzido(msgPadrao->Msg("NSU_N_INF")), dll::tmAviso, f_.stIdEsquema, nullptr);
    }
    f_.boConfirmado = true;
    f_.stValor = f_.boMascarado ? f_.stValorOculto : display();
    if (boMifare)
        consultaCartao();
    if (f_.boTelefone) {
        const std::string chave = falhaTelefone(f_.stTelefone, f_.boCelular);
        if (!chave.empty())
            recusa(traduzido(msgPadrao->Msg(chave)), dll::tmErro, "", &TfrmTecladoGenerico::limpaTelefone);
        f_.stValor = f_.stTelefone;
    }
    fecha();
}

void TfrmTecladoGenerico::consultaCartao() {
    using namespace Srv_Vmk00461;
    try {
        moduloDeDados().adcTecladoGenerico->SetConnected(true);
    } catch (const zel::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        falhaConsultaCartao(
            dll::TextoTraduzido("TfrmTecladoGenerico",
                                "Não foi possível conectar ao banco de dados para consultar a comanda do cartão") +
            ": " + e.what());
    }
    const ComandaMifare r = consultaComandaMifare(zel::paraQString(f_.stValor));
    if (!r.ok)
        falhaConsultaCartao(r.texto);
    f_.stValor = r.texto;
    // In masked entry the hidden value is what the call hands back.
    if (f_.boMascarado)
        f_.stValorOculto = r.texto;
}

void TfrmTecladoGenerico::falhaConsultaCartao(const std::string& erro) {
    // A failed lookup is never confirmed: the error is shown, no card
    // identifier is left on display, and the dialog waits for a new card or
    // a typed comanda.
    f_.boConfirmado = false;
    boMifare = false;
    recusa(erro, dll::tmErro, f_.stIdEsquema, &TfrmTecladoGenerico::limpaCartao);
}

void TfrmTecladoGenerico::recusa(const std::string& texto, int tipo, const std::string& esquema,
                                 void (TfrmTecladoGenerico::*limpa)()) {
    mostra(texto, tipo, esquema);
    if (limpa)
        (this->*limpa)();
    zel::Abort();
}

void TfrmTecladoGenerico::limpaValor() {
    limpaDisplay();
    f_.stValorOculto.clear();
}

void TfrmTecladoGenerico::limpaTelefone() {
    limpaDisplay();
    f_.stTelefone.clear();
}

void TfrmTecladoGenerico::limpaCartao() {
    // No card identifier is left on display, nor in the hidden value.
    limpaDisplay();
    if (f_.boMascarado)
        f_.stValorOculto.clear();
    boMifare = false;
}

void TfrmTecladoGenerico::sbtSairClick(QObject*) {
    f_.boConfirmado = false;
    f_.stValor = dll::iif<std::string>(f_.boTelefone, "", "0");
    if (f_.stMsgVazio == "MFe")
        recusa(valorDeveSerInformado(), dll::tmAviso, f_.stIdEsquema, &TfrmTecladoGenerico::limpaValor);
    fecha();
}

} // namespace Cli_Vmk00461
