// TLS from the station's setting, through the keypad's calls: server 1
// presents a certificate for db.zel.test from the test's CA (the station
// resolves db.zel.test and outro.zel.test to it); server 2 has no TLS. A
// refused session says which TLS check failed and never carries the
// password.

#include "FimDoModulo.h"
#include "Rede.h"

#include "Chamadas.h"

#include <QString>

namespace {

struct Caso {
    const char* nome;
    int servidor;
    const char* host;        // empty: the server's address
    std::string chaves;      // after the rig's, CA files as {CA} and {OUTRA}
    bool aceita;
    const char* diz;         // a part of the refusal's text
};

void PrintTo(const Caso& k, std::ostream* os) { *os << k.nome; }

std::string comCas(std::string s) {
    const std::string pasta = rede::ambiente("ZEL_REDE_TLS");
    for (const auto& [marca, arquivo] : {std::pair{std::string("{CA}"), pasta + "/ca.crt"},
                                         std::pair{std::string("{OUTRA}"), pasta + "/outra-ca.crt"}})
        for (std::size_t i; (i = s.find(marca)) != std::string::npos;)
            s.replace(i, marca.size(), arquivo);
    return s;
}

class TlsTeste : public ::testing::TestWithParam<Caso> {};

TEST_P(TlsTeste, session_is_accepted_or_refused_as_the_mode_says) {
    const Caso& k = GetParam();
    const std::string chaves = comCas("Connect Timeout=3;Command Timeout=3;" + k.chaves);
    const std::string s = *k.host ? rede::conexaoEm(k.servidor, k.host, chaves) : rede::conexao(k.servidor, chaves);
    for (rede::Chamada c : {rede::Chamada::Cartao, rede::Chamada::Lista}) {
        const rede::Resposta r = rede::pede(c, s);
        if (k.aceita) {
            EXPECT_TRUE(r.ok) << rede::nome(c) << ": " << r.texto;
            continue;
        }
        EXPECT_FALSE(r.ok) << rede::nome(c) << " went through";
        EXPECT_NE(r.texto.find(k.diz), std::string::npos) << rede::nome(c) << ": " << r.texto;
        EXPECT_EQ(r.texto.find(rede::senha()), std::string::npos) << "the password is in the message";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modos, TlsTeste,
    ::testing::Values(
        Caso{"verify_full_right_ca", 1, "db.zel.test", "SSL Mode=verify-full;SSL Root Cert={CA}", true, ""},
        // the keys in libpq's own spelling, and in other cases and spacing
        Caso{"keys_as_libpq_spells_them", 1, "db.zel.test", "sslmode=verify-full;sslrootcert={CA}", true, ""},
        Caso{"keys_with_underscores", 1, "db.zel.test", "SSL_MODE=verify-full;ssl_root_cert={CA}", true, ""},
        Caso{"verify_full_wrong_host_name", 1, "outro.zel.test", "SSL Mode=verify-full;SSL Root Cert={CA}",
             false, "outro.zel.test"},
        // verify-ca checks the CA alone: the other name is accepted
        Caso{"verify_ca_other_host_name", 1, "outro.zel.test", "SSL Mode=verify-ca;SSL Root Cert={CA}", true, ""},
        Caso{"verify_full_wrong_ca", 1, "db.zel.test", "SSL Mode=verify-full;SSL Root Cert={OUTRA}", false,
             "certificate verify failed"},
        Caso{"verify_ca_wrong_ca", 1, "", "SSL Mode=verify-ca;SSL Root Cert={OUTRA}", false,
             "certificate verify failed"},
        Caso{"require_tls_server", 1, "", "SSL Mode=require", true, ""},
        Caso{"require_plain_server", 2, "", "SSL Mode=require", false, "SSL"},
        Caso{"prefer_plain_server", 2, "", "SSL Mode=prefer", true, ""},
        Caso{"disable_tls_server", 1, "", "SSL Mode=disable", true, ""}),
    [](const auto& i) { return std::string(i.param.nome); });

} // namespace
