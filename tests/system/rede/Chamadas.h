#pragma once
// The module's two lookups as the network tests make them, against the demo
// restaurant (the card 04A1B2C3D4E5F69000, branch 0001's list), by either
// road: the exported synchronous calls, after the caller connected as a
// host does, or the data thread's calls the keypad makes, with the event
// loop run until their result comes.

#include "platform/cds/OleVariant.h"
#include "platform/db/TADOConnection.h"
#include "server/ConsultaDados.h"
#include "server/Srv_Vmk00461.h"

#include <QEventLoop>
#include <QTimer>
#include <QString>
#include <exception>
#include <memory>
#include <string>

namespace rede {

enum class Chamada { Cartao, Lista };

struct Resposta {
    bool ok = false;
    std::string texto; // the error text when not ok (the phrase, then the detail)
    Srv_Vmk00461::FimConsulta fim = Srv_Vmk00461::FimConsulta::Falha; // of the data thread's calls
};

inline const char* nome(Chamada c) { return c == Chamada::Cartao ? "card lookup" : "comanda list"; }

// The exported call after "connect unless connected" (what the module's
// callers do); ok: the card's comanda is `comanda`, the list has rows.
inline Resposta chama(Chamada c, const std::string& comanda = "7") {
    Resposta s;
    try {
        Srv_Vmk00461::rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
    } catch (const std::exception& e) {
        s.texto = e.what();
        return s;
    }
    const zel::OleVariant r = c == Chamada::Cartao
                                  ? Srv_Vmk00461::getComandaMifare(QStringLiteral("04A1B2C3D4E5F69000"))
                                  : Srv_Vmk00461::getConsComan(QStringLiteral("0001"));
    if (r.isText())
        s.texto = r.AsString();
    s.ok = c == Chamada::Cartao ? r.isText() && s.texto == comanda : r.isPacket() && r.AsPacket().rowCount() > 0;
    if (!s.ok && s.texto.empty())
        s.texto = "(no text)";
    return s;
}

// The keypad's call on the data thread, for that connection string, the
// event loop run until its result comes.
inline Srv_Vmk00461::ResultadoConsulta espera(Chamada c, const std::string& conexao) {
    using namespace Srv_Vmk00461;
    QEventLoop laco;
    ResultadoConsulta r;
    bool pronto = false;
    auto fim = [&](const ResultadoConsulta& x) {
        r = x;
        pronto = true;
        laco.quit();
    };
    const std::unique_ptr<ConsultaPendente> p =
        c == Chamada::Cartao ? pedeComandaCartao(QStringLiteral("04A1B2C3D4E5F69000"), conexao, fim)
                             : pedeLista(QStringLiteral("0001"), conexao, fim);
    // A bound of the test's own, should the call's fail: its deadline and
    // as much again.
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, &laco, &QEventLoop::quit);
    guarda.start(2 * prazoMs(conexao) + 1000);
    if (!pronto)
        laco.exec();
    if (!pronto) {
        r = ResultadoConsulta();
        r.frase = "(the call never ended)";
    }
    return r;
}

// The same, as a Resposta.
inline Resposta pede(Chamada c, const std::string& conexao, const std::string& comanda = "7") {
    using namespace Srv_Vmk00461;
    const ResultadoConsulta r = espera(c, conexao);
    Resposta s;
    s.fim = r.fim;
    s.ok = r.fim == FimConsulta::Ok && (c == Chamada::Cartao ? r.comanda == comanda : r.lista.rowCount() > 0);
    if (!s.ok)
        s.texto = r.fim == FimConsulta::Ok ? "answered " + r.comanda : r.frase + " / " + r.detalhe;
    return s;
}

} // namespace rede
