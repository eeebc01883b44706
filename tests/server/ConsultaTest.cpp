// The dialog's calls on the data thread, on real databases: results come
// back on the calling thread through its event loop, an abandoned call never
// calls back, a call that waits on a lock held elsewhere ends as SemResposta
// within its deadline (and at once when abandoned), and the exported
// functions stay synchronous while the data module lives on that thread.

#include "BancoTeste.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/TADOConnection.h"
#include "server/ConsultaDados.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <optional>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Srv_Vmk00461;
using teste::BancoTeste;
using teste::Motor;

namespace {

const QString kCartao = QStringLiteral("04A1B2C3D4E5F69000");

// The result of a call, waited for on the event loop (the bound is only a
// safety net for a call that never ends).
struct Espera {
    std::optional<ResultadoConsulta> r;
    QThread* thread = nullptr;
    AoConcluir aoConcluir() {
        return [this](const ResultadoConsulta& x) {
            r = x;
            thread = QThread::currentThread();
        };
    }
    bool espera(int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!r && t.elapsed() < ms)
            QEventLoop().processEvents(QEventLoop::WaitForMoreEvents, 50);
        return r.has_value();
    }
};

class Consulta : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        try {
            banco = std::make_unique<BancoTeste>(GetParam());
            banco->preencheFixture();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        conexao = banco->conexao().toStdString();
    }
    void TearDown() override {
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        banco.reset();
    }
    std::unique_ptr<BancoTeste> banco;
    std::string conexao;
};

TEST_P(Consulta, results_come_back_on_the_calling_thread) {
    Espera cartao, nenhum, lista;
    auto p1 = pedeComandaCartao(kCartao, conexao, cartao.aoConcluir());
    auto p2 = pedeComandaCartao(QStringLiteral("04C0FFEE0000019000"), conexao, nenhum.aoConcluir());
    auto p3 = pedeLista(QStringLiteral("0001"), conexao, lista.aoConcluir());
    ASSERT_TRUE(cartao.espera() && nenhum.espera() && lista.espera());
    EXPECT_EQ(cartao.r->fim, FimConsulta::Ok) << cartao.r->frase << " " << cartao.r->detalhe;
    EXPECT_EQ(cartao.r->comanda, "1");
    EXPECT_EQ(cartao.thread, QThread::currentThread());
    EXPECT_EQ(nenhum.r->fim, FimConsulta::Ok);
    EXPECT_EQ(nenhum.r->comanda, "");
    ASSERT_EQ(lista.r->fim, FimConsulta::Ok) << lista.r->frase << " " << lista.r->detalhe;
    EXPECT_EQ(lista.r->lista.rowCount(), 8u);
    // the session the calls opened serves the exported functions too
    ASSERT_NE(rdmTecladoGenerico, nullptr);
    EXPECT_NE(rdmTecladoGenerico->thread(), QThread::currentThread());
    EXPECT_EQ(getComandaMifare(kCartao).AsString(), "1");
    EXPECT_TRUE(getConsComan(QStringLiteral("0001")).isPacket());
}

TEST_P(Consulta, an_abandoned_call_never_calls_back) {
    bool chamado = false;
    auto p = pedeLista(QStringLiteral("0001"), conexao, [&](const ResultadoConsulta&) { chamado = true; });
    p->abandona();
    Espera depois;
    auto q = pedeComandaCartao(kCartao, conexao, depois.aoConcluir());
    p.reset();
    ASSERT_TRUE(depois.espera());
    EXPECT_EQ(depois.r->comanda, "1");
    EXPECT_FALSE(chamado);
}

TEST_P(Consulta, an_early_connect_serves_the_call_and_its_failure_waits_for_one) {
    preconecta(conexao);
    Espera e;
    auto p = pedeComandaCartao(kCartao, conexao, e.aoConcluir());
    ASSERT_TRUE(e.espera());
    EXPECT_EQ(e.r->fim, FimConsulta::Ok) << e.r->detalhe;
    ASSERT_NE(rdmTecladoGenerico, nullptr);
    EXPECT_EQ(rdmTecladoGenerico->adcTecladoGenerico->generation(), 1u) << "one session for both";

    // a string that cannot connect: nothing until a call needs the database
    const std::string ruim = GetParam() == Motor::SQLite ? "Provider=SQLite;Data Source=/nao/existe.db"
                                                          : conexao + ";Port=1";
    preconecta(ruim);
    Espera f;
    auto q = pedeLista(QStringLiteral("0001"), ruim, f.aoConcluir());
    ASSERT_TRUE(f.espera());
    EXPECT_EQ(f.r->fim, FimConsulta::Falha);
    EXPECT_NE(f.r->frase.find("conectar ao banco de dados"), std::string::npos) << f.r->frase;
    EXPECT_FALSE(f.r->detalhe.empty());
}

TEST_P(Consulta, the_caller_may_free_its_call_from_the_callback) {
    std::unique_ptr<ConsultaPendente> p;
    bool chamado = false;
    p = pedeComandaCartao(kCartao, conexao, [&](const ResultadoConsulta&) {
        chamado = true;
        p.reset();
    });
    Espera depois;
    auto q = pedeComandaCartao(kCartao, conexao, depois.aoConcluir());
    ASSERT_TRUE(depois.espera());
    EXPECT_TRUE(chamado);
    EXPECT_EQ(p, nullptr);
}

TEST_P(Consulta, a_bad_setting_fails_naming_it) {
    Espera e;
    auto p = pedeComandaCartao(kCartao, conexao + ";Command Timeout=0", e.aoConcluir());
    ASSERT_TRUE(e.espera());
    EXPECT_EQ(e.r->fim, FimConsulta::Falha);
    EXPECT_NE(e.r->detalhe.find("Command Timeout"), std::string::npos) << e.r->detalhe;
    EXPECT_FALSE(e.r->frase.empty());
}

// Another session holds what the card lookup reads: SQLite a write
// transaction, PostgreSQL a table lock.
void prende(BancoTeste& b) {
    if (b.motor() == Motor::SQLite) {
        b.escrita().Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
        b.escrita().Execute(QStringLiteral("BEGIN"));
        b.escrita().Execute(QStringLiteral("LOCK TABLE COMANDAZEL IN ACCESS EXCLUSIVE MODE"));
    }
}
void solta(BancoTeste& b) { b.escrita().Execute(QStringLiteral("ROLLBACK")); }

TEST_P(Consulta, a_lock_held_elsewhere_ends_as_no_answer_within_the_deadline) {
    const std::string curta = conexao + ";Command Timeout=2";
    Espera antes;
    auto p0 = pedeComandaCartao(kCartao, curta, antes.aoConcluir());
    ASSERT_TRUE(antes.espera());
    ASSERT_EQ(antes.r->fim, FimConsulta::Ok) << antes.r->detalhe;

    prende(*banco);
    Espera e;
    QElapsedTimer t;
    t.start();
    auto p = pedeComandaCartao(kCartao, curta, e.aoConcluir());
    ASSERT_TRUE(e.espera());
    const qint64 passou = t.elapsed();
    EXPECT_EQ(e.r->fim, FimConsulta::SemResposta) << e.r->frase << " / " << e.r->detalhe;
    EXPECT_NE(e.r->frase.find("n\xE3o respondeu em 7 s"), std::string::npos) << e.r->frase;
    // the engine's own bound, ahead of the GUI side's margin
    EXPECT_LT(passou, prazoMs(curta) + 1000);
    EXPECT_GE(passou, 1500);

    // the exported function is bounded the same way and says it in its text
    qputenv("ZEL_STRING_CONEXAO", QByteArray::fromStdString(curta));
    const std::string sincrono = getComandaMifare(kCartao).AsString();
    qunsetenv("ZEL_STRING_CONEXAO");
    EXPECT_NE(sincrono.find("respondeu"), std::string::npos) << sincrono;

    solta(*banco);
    Espera depois;
    auto p2 = pedeComandaCartao(kCartao, curta, depois.aoConcluir());
    ASSERT_TRUE(depois.espera());
    EXPECT_EQ(depois.r->fim, FimConsulta::Ok) << depois.r->detalhe;
    EXPECT_EQ(depois.r->comanda, "1");
}

INSTANTIATE_TEST_SUITE_P(motores, Consulta, ::testing::Values(Motor::SQLite, Motor::PostgreSQL, Motor::Odbc),
                         [](const ::testing::TestParamInfo<Motor>& i) { return teste::nomeMotor(i.param); });

// The PostgreSQL server's own cases, on a fresh database of the fixture.
class ConsultaPg : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            banco = std::make_unique<BancoTeste>(Motor::PostgreSQL);
            banco->preencheFixture();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override {
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        banco.reset();
    }
    std::unique_ptr<BancoTeste> banco;
};

// The string's choices reach libpq: a host list walked in order (a refused
// first host costs nothing), TLS required of a server without it refused
// naming TLS, the session attributes checked, the key in any form.
TEST_F(ConsultaPg, host_lists_tls_and_session_attributes_reach_libpq) {
    auto cs = zel::ConnectionString::parse(banco->conexao());
    const QString porta = cs.value({"Port"}).value_or(QString());
    const std::string senha = cs.value({"Password"}).value_or(QString()).toStdString();
    auto com = [&](std::initializer_list<std::pair<const char*, QString>> chaves) {
        zel::ConnectionString c = cs;
        for (const auto& [k, v] : chaves)
            c.set(QString::fromLatin1(k), v);
        Espera e;
        auto p = pedeComandaCartao(kCartao, c.toString().toStdString(), e.aoConcluir());
        EXPECT_TRUE(e.espera());
        return e.r.value_or(ResultadoConsulta{});
    };
    ResultadoConsulta r = com({{"Host", QStringLiteral("127.0.0.1,127.0.0.1")}, {"Port", QStringLiteral("1,") + porta}});
    EXPECT_EQ(r.fim, FimConsulta::Ok) << r.detalhe;
    EXPECT_EQ(r.comanda, "1");
    r = com({{"Host", QStringLiteral("127.0.0.1,127.0.0.1")}, {"Port", QStringLiteral("1,2")}});
    EXPECT_EQ(r.fim, FimConsulta::Falha);
    EXPECT_NE(r.detalhe.find("127.0.0.1:1: "), std::string::npos) << r.detalhe;
    EXPECT_NE(r.detalhe.find("127.0.0.1:2: "), std::string::npos) << r.detalhe;

    r = com({{"ssl_mode", QStringLiteral("require")}});
    EXPECT_EQ(r.fim, FimConsulta::Falha);
    EXPECT_NE(r.detalhe.find("SSL"), std::string::npos) << r.detalhe;
    EXPECT_EQ(r.detalhe.find(senha), std::string::npos) << r.detalhe;
    EXPECT_EQ(com({{"sslmode", QStringLiteral("disable")}}).fim, FimConsulta::Ok);

    EXPECT_EQ(com({{"Target Session Attrs", QStringLiteral("read-write")}}).fim, FimConsulta::Ok);
    r = com({{"Target Session Attrs", QStringLiteral("read-only")}});
    EXPECT_EQ(r.fim, FimConsulta::Falha);
    EXPECT_NE(r.detalhe.find("read-only"), std::string::npos) << r.detalhe;
}

QString portaDe(const QString& conexao) {
    return zel::ConnectionString::parse(conexao).value({"Port"}).value_or(QString());
}

// A server that takes the connection and then says nothing (a listening
// socket nobody serves) costs the next host its own connect deadline only; a
// server that stops answering on an open session (its process stopped)
// ends the call as no answer within the deadline, and the call after it
// answers again on a new session.
TEST_F(ConsultaPg, a_silent_host_costs_its_deadline_and_a_frozen_server_ends_as_no_answer) {
    const int mudo = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mudo, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), n), 0);
    ASSERT_EQ(::listen(mudo, 8), 0);
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &n), 0);

    auto cs = zel::ConnectionString::parse(banco->conexao());
    cs.set(QStringLiteral("Host"), QStringLiteral("127.0.0.1,127.0.0.1"));
    cs.set(QStringLiteral("Port"), QStringLiteral("%1,%2").arg(ntohs(a.sin_port)).arg(cs.value({"Port"}).value_or(QString())));
    cs.set(QStringLiteral("Connect Timeout"), QStringLiteral("2"));
    cs.set(QStringLiteral("Command Timeout"), QStringLiteral("2"));
    const std::string conexao = cs.toString().toStdString();
    Espera e;
    QElapsedTimer t;
    t.start();
    auto p = pedeComandaCartao(kCartao, conexao, e.aoConcluir());
    ASSERT_TRUE(e.espera());
    EXPECT_EQ(e.r->fim, FimConsulta::Ok) << e.r->detalhe;
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_LT(t.elapsed(), 2 * 2000 + 1000);
    ::close(mudo);

    // one host: the whole deadline goes to the stopped server, no time is
    // left for a new session
    cs.set(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    cs.set(QStringLiteral("Port"), portaDe(banco->conexao()));
    const std::string um = cs.toString().toStdString();
    Espera antes;
    auto p1 = pedeComandaCartao(kCartao, um, antes.aoConcluir());
    ASSERT_TRUE(antes.espera());
    ASSERT_EQ(antes.r->fim, FimConsulta::Ok) << antes.r->detalhe;

    // the session's server process, stopped
    QSqlQuery q(banco->escrita().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                      "AND pid <> pg_backend_pid() AND backend_type = 'client backend' "
                                      "ORDER BY backend_start DESC LIMIT 1"))); // an earlier one may still be ending
    ASSERT_TRUE(q.next());
    const pid_t servidor = pid_t(q.value(0).toInt());
    ASSERT_EQ(::kill(servidor, SIGSTOP), 0);
    Espera parado;
    t.restart();
    auto p2 = pedeComandaCartao(kCartao, um, parado.aoConcluir());
    const bool veio = parado.espera();
    const qint64 passou = t.elapsed();
    ::kill(servidor, SIGCONT);
    ASSERT_TRUE(veio);
    EXPECT_EQ(parado.r->fim, FimConsulta::SemResposta) << parado.r->detalhe << " after " << passou << " ms";
    EXPECT_LT(passou, prazoMs(um) + 1000);
    EXPECT_GE(passou, 1900);
    Espera volta;
    auto p3 = pedeComandaCartao(kCartao, um, volta.aoConcluir());
    ASSERT_TRUE(volta.espera());
    EXPECT_EQ(volta.r->fim, FimConsulta::Ok) << volta.r->detalhe;
}

// Abandoned while the server waits on the lock: the data thread is free at
// once for the next call (here one the lock does not stop).
TEST_F(ConsultaPg, abandoning_a_call_stuck_on_a_lock_frees_the_data_thread_at_once) {
    const std::string longa = banco->conexao().toStdString() + ";Command Timeout=60";
    prende(*banco);
    bool chamado = false;
    auto p = pedeComandaCartao(kCartao, longa, [&](const ResultadoConsulta&) { chamado = true; });
    // until the server shows the lookup waiting on the lock
    QSqlDatabase db = banco->escrita().database();
    QElapsedTimer t;
    t.start();
    bool esperando = false;
    while (!esperando && t.elapsed() < 30000) {
        QSqlQuery q(db);
        // a transaction sees one snapshot of the activity unless told
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                          "AND datname = current_database()")));
        esperando = q.next() && q.value(0).toInt() > 0;
        QEventLoop().processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(esperando);
    p->abandona();
    Espera lista;
    t.restart();
    auto q = pedeLista(QStringLiteral("0001"), longa, lista.aoConcluir());
    ASSERT_TRUE(lista.espera());
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(lista.r->fim, FimConsulta::Ok) << lista.r->detalhe;
    EXPECT_FALSE(chamado);
    solta(*banco);
    p.reset();
}

} // namespace
