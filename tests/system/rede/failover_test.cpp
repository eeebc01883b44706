// Many hosts, through the keypad's calls: server 1 is read-only, server 2
// writable (its card holds comanda 72, server 1's comanda 7), server 3 a
// standby of server 2.

#include "FimDoModulo.h"
#include "Rede.h"

#include "Chamadas.h"
#include "server/ConsultaDados.h"

#include <QString>

namespace {

using rede::Chamada;
using rede::Relogio;

const std::string kPrazos = "Connect Timeout=2;Command Timeout=2";

std::string dois(int a, int b, const std::string& mais) {
    return rede::conexaoEm(a, rede::ip(a) + "," + rede::ip(b), kPrazos + (mais.empty() ? "" : ";" + mais));
}

TEST(FailoverTeste, read_write_skips_the_read_only_server_listed_first) {
    const std::string rw = dois(1, 2, "Target Session Attrs=read-write");
    rede::Resposta r = rede::pede(Chamada::Cartao, rw, "72");
    EXPECT_TRUE(r.ok) << "not the writable server's answer: " << r.texto;
    EXPECT_TRUE(rede::pede(Chamada::Lista, rw).ok);
    // without the attribute the first server answers
    r = rede::pede(Chamada::Cartao, dois(1, 2, ""), "7");
    EXPECT_TRUE(r.ok) << "not the first server's answer: " << r.texto;
    r = rede::pede(Chamada::Cartao, dois(2, 1, "Target Session Attrs=read-only"), "7");
    EXPECT_TRUE(r.ok) << "not the read-only server's answer: " << r.texto;
}

TEST(FailoverTeste, host_that_vanished_costs_at_most_its_connect_deadline) {
    const std::string s = dois(1, 2, "");
    rede::Corte corte(1);
    const auto t = Relogio::now();
    const rede::Resposta r = rede::pede(Chamada::Cartao, s, "72");
    const long long ms = rede::msDesde(t);
    EXPECT_TRUE(r.ok) << "the second host did not answer: " << r.texto;
    // one host's connect deadline, then the second host's work
    EXPECT_LE(ms, 2000 + rede::kFolgaMs) << ms << " ms";
}

// Runs last in this program: server 2 stays down.
TEST(FailoverTeste, standby_promoted_after_the_primary_stopped_takes_the_calls) {
    const std::string s = dois(2, 3, "Target Session Attrs=read-write");
    ASSERT_TRUE(rede::pede(Chamada::Cartao, s, "72").ok);
    rede::muda("pg_para", 2);
    // the primary gone, the standby still read-only: a refusal in time
    const auto t = Relogio::now();
    const rede::Resposta r = rede::pede(Chamada::Cartao, s, "72");
    EXPECT_FALSE(r.ok) << "a read-only standby was taken for read-write";
    EXPECT_LE(rede::msDesde(t), Srv_Vmk00461::prazoMs(s) + rede::kFolgaMs);
    rede::muda("promove", 3);
    for (Chamada c : {Chamada::Cartao, Chamada::Lista}) {
        const rede::Resposta depois = rede::pede(c, s, "72");
        EXPECT_TRUE(depois.ok) << rede::nome(c) << " on the promoted standby: " << depois.texto;
    }
}

} // namespace
