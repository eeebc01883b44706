// The link to the server cut both ways, and a table locked by another
// session: each call ends within its deadline with a message that says the
// server did not answer, and the next call after the link returns (or the
// lock goes) succeeds. By the keypad's road (the data thread's calls) with
// the link cut before any session and while one is open, and by the
// exported synchronous calls on an open session.

#include "FimDoModulo.h"
#include "Rede.h"

#include "BancoTeste.h"
#include "Chamadas.h"

#include <libpq-fe.h>

#include <QString>

namespace {

using rede::Chamada;
using rede::Relogio;
using rede::Resposta;

// Short deadlines keep the group quick: 2 s to connect, 2 s a statement.
const std::string kPrazos = "Connect Timeout=2;Command Timeout=2";

// A failure within the deadline that says the server did not answer, and
// not the password.
void semResposta(const Resposta& r, long long ms, const std::string& conexao, Chamada c) {
    EXPECT_FALSE(r.ok) << rede::nome(c) << " answered";
    EXPECT_NE(r.texto.find("respondeu"), std::string::npos) << r.texto;
    EXPECT_EQ(r.texto.find(rede::senha()), std::string::npos) << "the password is in the message";
    EXPECT_LE(ms, Srv_Vmk00461::prazoMs(conexao) + rede::kFolgaMs) << rede::nome(c) << " took " << ms << " ms";
}

struct Caso {
    Chamada chamada;
    bool sessaoAberta; // cut after a call opened the session, else before any
};

std::string nomeCaso(const Caso& k) {
    return std::string(k.chamada == Chamada::Cartao ? "card" : "list") + (k.sessaoAberta ? "_open" : "_fresh");
}
void PrintTo(const Caso& k, std::ostream* os) { *os << nomeCaso(k); }

class CorteTeste : public ::testing::TestWithParam<Caso> {};

TEST_P(CorteTeste, cut_link_ends_within_the_deadline_and_the_next_call_succeeds) {
    const Caso k = GetParam();
    // A fresh case's string differs from the case before it (which left a
    // session open for its own), so that no session is there for it.
    const std::string s =
        rede::conexao(1, k.sessaoAberta ? kPrazos : "Connect Timeout=3;Command Timeout=2");
    if (k.sessaoAberta) {
        ASSERT_TRUE(rede::pede(k.chamada, s).ok);
    }
    {
        rede::Corte corte(1);
        for (int i = 0; i < 2; ++i) { // still cut: the second is bounded alike
            const auto t = Relogio::now();
            const Resposta r = rede::pede(k.chamada, s);
            semResposta(r, rede::msDesde(t), s, k.chamada);
            EXPECT_EQ(r.fim, Srv_Vmk00461::FimConsulta::SemResposta);
        }
    }
    const Resposta r = rede::pede(k.chamada, s);
    EXPECT_TRUE(r.ok) << "after the link returned: " << r.texto;
}

INSTANTIATE_TEST_SUITE_P(Chamadas, CorteTeste,
                         ::testing::Values(Caso{Chamada::Cartao, false}, Caso{Chamada::Cartao, true},
                                           Caso{Chamada::Lista, false}, Caso{Chamada::Lista, true}),
                         [](const auto& i) { return nomeCaso(i.param); });

// The exported calls wait for the data thread: bounded alike.
TEST(CorteSincronoTeste, exported_calls_on_an_open_session_end_within_the_deadline) {
    const std::string s = rede::conexao(1, kPrazos);
    teste::ModuloApontado modulo(QString::fromStdString(s));
    for (Chamada c : {Chamada::Cartao, Chamada::Lista}) {
        ASSERT_TRUE(rede::chama(c).ok) << rede::chama(c).texto;
        {
            rede::Corte corte(1);
            const auto t = Relogio::now();
            const Resposta r = rede::chama(c);
            semResposta(r, rede::msDesde(t), s, c);
        }
        const Resposta r = rede::chama(c);
        EXPECT_TRUE(r.ok) << rede::nome(c) << " after the link returned: " << r.texto;
    }
}

// Another session holds the table the call reads: the statement's deadline
// ends the wait, and once the lock is gone the next call succeeds.
TEST(TravaTeste, table_locked_by_another_session_ends_within_the_command_deadline) {
    const std::string s = rede::conexao(1, kPrazos);
    teste::ModuloApontado modulo(QString::fromStdString(s));
    for (const auto& [c, tabela] : {std::pair{Chamada::Cartao, "COMANDAZEL"}, std::pair{Chamada::Lista, "COMANDAVEN"}}) {
        ASSERT_TRUE(rede::pede(c, s).ok);
        PGconn* outra = PQconnectdb(rede::ambiente("ZEL_REDE_PG_1").c_str());
        ASSERT_EQ(PQstatus(outra), CONNECTION_OK) << PQerrorMessage(outra);
        const std::string trava = std::string("BEGIN; LOCK TABLE ") + tabela + " IN ACCESS EXCLUSIVE MODE";
        PGresult* r = PQexec(outra, trava.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(outra);
        PQclear(r);
        auto t = Relogio::now();
        const Resposta pela = rede::pede(c, s);
        semResposta(pela, rede::msDesde(t), s, c);
        t = Relogio::now();
        const Resposta sincrona = rede::chama(c);
        semResposta(sincrona, rede::msDesde(t), s, c);
        PQclear(PQexec(outra, "ROLLBACK"));
        PQfinish(outra);
        const Resposta depois = rede::pede(c, s);
        EXPECT_TRUE(depois.ok) << rede::nome(c) << " after the lock went: " << depois.texto;
        EXPECT_TRUE(rede::chama(c).ok);
    }
}

} // namespace
