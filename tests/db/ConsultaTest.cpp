// The dialog's calls on the data thread, on real databases: results come
// back on the calling thread through its event loop, an abandoned call never
// calls back, a call that waits on a lock held elsewhere ends as SemResposta
// within its deadline (and at once when abandoned), and the exported
// functions stay synchronous while the data module lives on that thread.

#include "BancoTeste.h"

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

INSTANTIATE_TEST_SUITE_P(motores, Consulta, ::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                         [](const ::testing::TestParamInfo<Motor>& i) { return teste::nomeMotor(i.param); });

// Abandoned while the server waits on the lock: the data thread is free at
// once for the next call (here one the lock does not stop).
TEST(ConsultaPg, abandoning_a_call_stuck_on_a_lock_frees_the_data_thread_at_once) {
    std::unique_ptr<BancoTeste> banco;
    try {
        banco = std::make_unique<BancoTeste>(Motor::PostgreSQL);
        banco->preencheFixture();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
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
    delete rdmTecladoGenerico;
    rdmTecladoGenerico = nullptr;
}

} // namespace
