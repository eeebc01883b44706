// The keypad's database calls: the card's comanda after a card read and the
// list of the branch's open comandas. Each runs on the data path's thread;
// the connection string is fetched here, on the GUI thread, and handed in.
// The result comes back through the event loop and is acted on as the
// synchronous call's was: a card's comanda confirms, the list opens, a
// failure shows one message and leaves the keypad open.

#include "client/AvisoConsulta.h"
#include "client/TLabel.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Conexao.h"
#include "host/dll/Mensagem.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/cds/OleVariant.h"
#include "platform/core/Win1252.h"
#include "server/ConsultaDados.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

namespace Cli_Vmk00461 {

namespace {

// How often a result that came while another window is modal over the
// keypad looks whether that window has gone.
constexpr int kRetencaoMs = 50;

// What the operator reads: what could not be done, then what to do next.
// The driver's own text is the message's detail.
std::string fraseDe(const Srv_Vmk00461::ResultadoConsulta& r) {
    const std::string proximo =
        r.fim == Srv_Vmk00461::FimConsulta::SemResposta
            ? dll::TextoTraduzido("TfrmTecladoGenerico", "Verifique a conexão com o servidor e tente novamente.")
            : dll::TextoTraduzido("TfrmTecladoGenerico", "Tente de novo; se continuar, chame o suporte.");
    return r.frase + ". " + proximo;
}

} // namespace

void TfrmTecladoGenericoPrivado::pedeComandaDoCartao() { pede(Espera::Cartao); }

void TfrmTecladoGenericoPrivado::pedeListaDeComandas() { pede(Espera::Lista); }

void TfrmTecladoGenericoPrivado::pede(Espera espera) {
    std::string conexao;
    try {
        conexao = dll::GetStringConexZel(std::string());
    } catch (const zel::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const std::string frase =
            espera == Espera::Cartao
                ? dll::TextoTraduzido("TfrmTecladoGenerico",
                                      "Não foi possível conectar ao banco de dados para consultar a comanda do cartão")
                : dll::TextoTraduzido("TfrmTecladoGenerico",
                                      "Não foi possível conectar ao banco de dados para pesquisar as comandas");
        if (espera == Espera::Cartao)
            falhaConsultaCartao(frase, e.what());
        throw zel::Exception(frase, e.what());
    }
    const int chamada = ++chamada_;
    // Run from the loop, never inside the call's own delivery: the call is
    // freed when its result is taken.
    auto aoConcluir = [this, chamada](const Srv_Vmk00461::ResultadoConsulta& r) {
        QMetaObject::invokeMethod(
            q, [this, chamada, r] { recebe(chamada, r); }, Qt::QueuedConnection);
    };
    consulta_ = espera == Espera::Cartao
                    ? Srv_Vmk00461::pedeComandaCartao(zel::toQString(entrada->valor()), conexao, aoConcluir)
                    : Srv_Vmk00461::pedeLista(zel::toQString(estacao.stCdFilial), conexao, aoConcluir);
    espera_ = espera;
    if (!aviso_)
        aviso_ = new AvisoConsulta(
            q, *q->lblInfo, q->lblInfo->fonte(),
            dll::TraduzQt("TfrmTecladoGenerico", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Consultando…")));
    aviso_->setGeometry(q->lblInfo->geometry());
    aviso_->raise();
    aviso_->show();
}

void TfrmTecladoGenericoPrivado::recebe(int chamada, const Srv_Vmk00461::ResultadoConsulta& r) {
    if (chamada != chamada_ || !consultando())
        return; // abandoned meanwhile
    // Under another window modal over the keypad (a nested call of the
    // host's) the result waits for that window to close.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != q) {
        QTimer::singleShot(kRetencaoMs, q, [this, chamada, r] { recebe(chamada, r); });
        return;
    }
    const Espera espera = espera_;
    terminaConsulta();
    despacha([&] { aplica(espera, r); });
}

void TfrmTecladoGenericoPrivado::aplica(Espera espera, const Srv_Vmk00461::ResultadoConsulta& r) {
    using Srv_Vmk00461::FimConsulta;
    if (espera == Espera::Cartao) {
        if (r.fim != FimConsulta::Ok)
            falhaConsultaCartao(fraseDe(r), r.detalhe);
        entrada->tomaComanda(r.comanda);
        concluiConfirma();
        return;
    }
    if (r.fim != FimConsulta::Ok) {
        // The list's own failure: its sentence shown, the driver's text
        // behind the details button, then the search ends.
        mostra(fraseDe(r), dll::tmErro, estacao.stIdEsquema, r.detalhe, "getConsComan");
        zel::Abort();
    }
    mostraLista(zel::OleVariant(r.lista));
}

void TfrmTecladoGenericoPrivado::abandonaConsulta() {
    const Espera espera = espera_;
    terminaConsulta();
    // The keypad is left as a failed call of that kind leaves it, without
    // a message: no card identifier stays; a list call just ends.
    if (espera == Espera::Cartao)
        despacha([this] {
            altera([](EntradaTeclado& e) { e.limpaCartao(); });
            defineMifare(false);
        });
}

void TfrmTecladoGenericoPrivado::terminaConsulta() {
    espera_ = Espera::Nenhuma;
    ++chamada_;
    if (aviso_)
        aviso_->hide();
    consulta_.reset();
}

void TfrmTecladoGenericoPrivado::preconecta() {
    try {
        Srv_Vmk00461::preconecta(dll::GetStringConexZel(std::string()));
    } catch (const std::exception&) {
        // Said when a call needs the database.
    }
}

} // namespace Cli_Vmk00461
