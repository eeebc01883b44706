// The link to the server cut both ways, and a table locked by another
// session, through the exported synchronous calls: each ends within its
// deadline with a message that says the server did not answer, and the next
// call after the link returns (or the lock goes) succeeds.

#include "Rede.h"

#include "BancoTeste.h"
#include "Chamadas.h"
#include "server/ConsultaDados.h"

#include <libpq-fe.h>

#include <QString>

namespace {

using rede::Relogio;

// Short deadlines keep the group quick: 2 s to connect, 2 s a statement.
const std::string kPrazos = "Connect Timeout=2;Command Timeout=2";

using rede::Chamada;
using rede::chama;
using rede::nome;
using rede::Resposta;

// Expects a failure within the deadline, saying that the server did not answer.
void semResposta(Chamada c, const std::string& conexao) {
    const auto t = Relogio::now();
    const Resposta r = chama(c);
    const long long ms = rede::msDesde(t);
    EXPECT_FALSE(r.ok) << nome(c) << " answered across a cut link";
    EXPECT_NE(r.texto.find("respondeu"), std::string::npos) << r.texto;
    EXPECT_EQ(r.texto.find(rede::senha()), std::string::npos) << "the password is in the message";
    EXPECT_LE(ms, Srv_Vmk00461::prazoMs(conexao) + rede::kFolgaMs) << nome(c) << " took " << ms << " ms";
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
    const std::string s = rede::conexao(1, kPrazos);
    teste::ModuloApontado modulo(QString::fromStdString(s));
    if (k.sessaoAberta)
        ASSERT_TRUE(chama(k.chamada).ok) << chama(k.chamada).texto;
    {
        rede::Corte corte(1);
        semResposta(k.chamada, s);
        // still cut: a second call is bounded alike, not stuck behind the first
        semResposta(k.chamada, s);
    }
    const Resposta r = chama(k.chamada);
    EXPECT_TRUE(r.ok) << "after the link returned: " << r.texto;
}

INSTANTIATE_TEST_SUITE_P(Chamadas, CorteTeste,
                         ::testing::Values(Caso{Chamada::Cartao, false}, Caso{Chamada::Cartao, true},
                                           Caso{Chamada::Lista, false}, Caso{Chamada::Lista, true}),
                         [](const auto& i) { return nomeCaso(i.param); });

// Another session holds the table the call reads: the statement's deadline
// ends the wait, and once the lock is gone the next call succeeds.
TEST(TravaTeste, table_locked_by_another_session_ends_within_the_command_deadline) {
    const std::string s = rede::conexao(1, kPrazos);
    teste::ModuloApontado modulo(QString::fromStdString(s));
    ASSERT_TRUE(chama(Chamada::Cartao).ok);
    for (const auto& [c, tabela] : {std::pair{Chamada::Cartao, "COMANDAZEL"}, std::pair{Chamada::Lista, "COMANDAVEN"}}) {
        PGconn* outra = PQconnectdb(rede::ambiente("ZEL_REDE_PG_1").c_str());
        ASSERT_EQ(PQstatus(outra), CONNECTION_OK) << PQerrorMessage(outra);
        const std::string trava = std::string("BEGIN; LOCK TABLE ") + tabela + " IN ACCESS EXCLUSIVE MODE";
        PGresult* r = PQexec(outra, trava.c_str());
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(outra);
        PQclear(r);
        semResposta(c, s);
        PQclear(PQexec(outra, "ROLLBACK"));
        PQfinish(outra);
        const Resposta depois = chama(c);
        EXPECT_TRUE(depois.ok) << nome(c) << " after the lock went: " << depois.texto;
    }
}

} // namespace
