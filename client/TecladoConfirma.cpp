// Confirm and cancel, the only operations that close the dialog. Confirm's
// checks run in a fixed order; each that fails shows its message, clears
// what it names and ends in the silent abort, leaving the dialog open.

#include "client/Cli_Vmk00461.h"
#include "client/NumeroLocal.h"
#include "client/TLabel.h"
#include "client/Telefone.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Mensagem.h"
#include "host/dll/TMessages.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"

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
    using Recusa = EntradaTeclado::Recusa;
    if (const Recusa r = d->entrada->confere(d->deCartao()); r != Recusa::Nenhuma)
        d->recusa(r);
    // A card's identifier is looked up first: confirm goes on when the
    // comanda comes back.
    if (d->deCartao())
        d->pedeComandaDoCartao();
    else
        d->concluiConfirma();
}

void TfrmTecladoGenericoPrivado::concluiConfirma() {
    using Recusa = EntradaTeclado::Recusa;
    if (const Recusa r = entrada->confereTelefone(); r != Recusa::Nenhuma)
        recusa(r);
    fecha();
}

void TfrmTecladoGenericoPrivado::recusa(EntradaTeclado::Recusa r) {
    using Recusa = EntradaTeclado::Recusa;
    const auto limpa = [this, r] { altera([r](EntradaTeclado& e) { e.limpa(r); }); };
    const std::string& esquema = estacao.stIdEsquema;
    switch (r) {
    case Recusa::Vazio:
        recusa(modo.mfe ? valorDeveSerInformado() : argumentos.msgVazio, dll::tmAviso, esquema, limpa);
    case Recusa::NaoNumero:
        recusa(traduzido(q->msgPadrao->Msg("VALOR_INVALIDO")), dll::tmAviso, esquema, limpa);
    case Recusa::NsuVazio:
        recusa(traduzido(q->msgPadrao->Msg("NSU_N_INF")), dll::tmAviso, esquema, nullptr);
    case Recusa::Telefone:
    case Recusa::TelefoneCelular:
    case Recusa::TelefoneDdd:
        recusa(traduzido(q->msgPadrao->Msg(chaveTelefone(r))), dll::tmErro, "", limpa);
    case Recusa::CancelaMfe:
        recusa(valorDeveSerInformado(), dll::tmAviso, esquema, limpa);
    case Recusa::Nenhuma:
        break;
    }
    zel::Abort();
}

void TfrmTecladoGenericoPrivado::falhaConsultaCartao(const std::string& frase, const std::string& detalhe) {
    // A failed lookup is never confirmed: the error is shown, no card
    // identifier is left on display, and the dialog waits for a new card or
    // a typed comanda.
    defineMifare(false);
    recusa(
        frase, dll::tmErro, estacao.stIdEsquema,
        [this] {
            altera([](EntradaTeclado& e) { e.limpaCartao(); });
            defineMifare(false);
        },
        detalhe, "getComandaMifare");
}

void TfrmTecladoGenericoPrivado::recusa(const std::string& texto, int tipo,
                                        const std::string& esquema,
                                        const std::function<void()>& limpa, const std::string& detalhe,
                                        const std::string& operacao) {
    mostra(texto, tipo, esquema, detalhe, operacao);
    if (limpa)
        limpa();
    zel::Abort();
}

void TfrmTecladoGenerico::sbtSairClick(QObject*) {
    if (const auto r = d->entrada->cancela(); r != EntradaTeclado::Recusa::Nenhuma)
        d->recusa(r);
    d->fecha();
}

} // namespace Cli_Vmk00461
