// The restaurant's PostgreSQL server stopped under an open keypad and
// started again: the search (Alt+C) while it is down, the card lookup when
// it goes in the middle of a card read. Each failure says so once, without
// the password; what was typed stays; the keypad stays open; the next use
// once the server is back connects again. They stop the run's shared
// server, and read cards on vpcd: they run alone.

#include "BancoTeste.h"
#include "ChamadaModal.h"
#include "GravadorMensagens.h"
#include "ParametrosTeste.h"
#include "ServicoParado.h"

#include "card/VirtualCard.h"
#include "client/Cli_Vmk00461.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace Cli_Vmk00461;
using Srv_Vmk00461::rdmTecladoGenerico;
using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

class BancoFalho : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            banco_ = std::make_unique<teste::BancoTeste>(teste::Motor::PostgreSQL);
            banco_->preencheFixture();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        const auto cs = zel::ConnectionString::parse(banco_->conexao());
        senha_ = cs.value(QStringLiteral("Password")).value_or(QString()).toStdString();
        ASSERT_FALSE(senha_.empty());
        qputenv("ZEL_STRING_CONEXAO", banco_->conexao().toUtf8());
        ASSERT_TRUE(pasta_.isValid());
        qputenv("ZEL_DIR_ESTACAO", pasta_.path().toUtf8());
        anterior_ = Pkg_Wbn00738::Pesquisa;
        Pkg_Wbn00738::Pesquisa = [this](zel::TClientDataSet* cds, int, const std::string&, int,
                                        int, int, int, int) {
            ++listas_;
            for (int i = 1; i <= cds->RecordCount(); ++i) {
                cds->SetRecNo(i);
                if (cds->FieldByName("DSCOMANDA").AsString() == escolha_)
                    return true;
            }
            return false;
        };
    }
    void TearDown() override {
        Pkg_Wbn00738::Pesquisa = anterior_;
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_STRING_CONEXAO");
        qunsetenv("ZEL_DIR_ESTACAO");
        EXPECT_EQ(cartaoMifare, nullptr);
        for (const auto& m : mensagens_.mensagens())
            EXPECT_EQ(m.texto.find(senha_), std::string::npos) << "the password shows: " << m.texto;
    }

    void parametros(const std::map<std::string, std::string>& dados) {
        gravaParametrosTeste(pasta_.path().toStdString() + "/PARAMETROSZEL.CDS", dados);
    }

    std::unique_ptr<teste::BancoTeste> banco_;
    std::string senha_;
    QTemporaryDir pasta_;
    GravadorMensagens mensagens_;
    ServicoParado servidor_{ServicoParado::Servico::PostgreSQL};
    Pkg_Wbn00738::TPesquisa anterior_;
    std::string escolha_ = "nenhuma";
    int listas_ = 0;
};

TEST_F(BancoFalho, search_with_the_server_down_says_so_keeps_the_typing_and_reconnects_once_back) {
    parametros({{"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}});
    std::string valor;
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        auto* d = frmTecladoGenerico;
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier); // connects, and stays connected
        ASSERT_TRUE(esperaConsultaDoTeclado());
        ASSERT_EQ(listas_, 1);
        ASSERT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
        QTest::keyClick(w, Qt::Key_1);
        QTest::keyClick(w, Qt::Key_2);
        ASSERT_TRUE(servidor_.para());

        // The kept session is dead: the search says so and lets it go...
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(esperaConsultaDoTeclado());
        ASSERT_EQ(mensagens_.mensagens().size(), 1u);
        // ...and the next one, the server still down, cannot connect.
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(esperaConsultaDoTeclado());
        ASSERT_EQ(mensagens_.mensagens().size(), 2u);
        EXPECT_NE(textoCompleto(mensagens_.mensagens()[1]).find("127.0.0.1"), std::string::npos)
            << "says where: " << textoCompleto(mensagens_.mensagens()[1]);
        for (const auto& m : mensagens_.mensagens()) {
            EXPECT_EQ(m.tipo, dll::tmErro);
            EXPECT_EQ(m.idEsquema, "001");
        }
        EXPECT_EQ(listas_, 1);
        EXPECT_EQ(privado(*d).display(), "12") << "what was typed stays";
        EXPECT_FALSE(privado(*d).fechando());
        QTest::keyClick(w, Qt::Key_3);
        EXPECT_EQ(privado(*d).display(), "123");

        ASSERT_TRUE(servidor_.religa());
        escolha_ = "3";
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(esperaConsultaDoTeclado());
        EXPECT_EQ(listas_, 2) << "the search did not connect again";
        EXPECT_EQ(privado(*d).display(), "3");
        QTest::keyClick(w, Qt::Key_Return);
    }, false, 60000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "3");
    EXPECT_EQ(mensagens_.mensagens().size(), 2u);
}

TEST_F(BancoFalho, server_gone_during_a_card_lookup_is_not_confirmed_and_the_next_card_reconnects) {
    const char* pcscd = std::getenv("ZEL_TEST_PCSCD");
    ASSERT_TRUE(pcscd && std::string(pcscd) == "1")
        << "pcscd with the virtual reader is not up: run the tests through scripts/test";
    parametros({{"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "9"}});
    const auto uid = "04A1B2C3D4E5F6"; // comanda "1" of the fixture

    // A first card connects the data module; its session is kept.
    {
        VirtualCard cartao(VirtualCard::WithUid(uid));
        std::string valor;
        ASSERT_TRUE(chamaComanda(valor, [&](QWidget*) { cartao.Lay(); }, false, 15000));
        ASSERT_EQ(valor, "1");
        cartao.Remove();
        QTest::qWait(1000); // pcscd's presence poll, before the next card
    }
    ASSERT_NE(rdmTecladoGenerico, nullptr);
    ASSERT_TRUE(rdmTecladoGenerico->adcTecladoGenerico->Connected());

    // The next card answers slowly; the server stops while it does, so the
    // lookup that follows finds the session dead.
    auto lentas = VirtualCard::WithUid(uid);
    // Within the reader's time for an answer (TPCSCConnector::ReadTimeoutMs).
    lentas.delay = 2500ms;
    lentas.comesBack = false;
    VirtualCard lenta(lentas);
    VirtualCard boa(VirtualCard::WithUid(uid));
    std::string valor = "antes";
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        auto* d = frmTecladoGenerico;
        std::thread parada([&] {
            for (int i = 0; i < 1000 && lenta.Commands().empty(); ++i)
                std::this_thread::sleep_for(10ms);
            if (!lenta.Commands().empty())
                (void)servidor_.para();
        });
        lenta.Lay();
        const bool houve = esperaAte([&] { return !mensagens_.mensagens().empty(); }, 20000);
        parada.join();
        ASSERT_TRUE(servidor_.parado()) << "the card was never read";
        ASSERT_TRUE(houve) << "the failed lookup said nothing";
        ASSERT_EQ(mensagens_.mensagens().size(), 1u);
        EXPECT_EQ(mensagens_.mensagens()[0].tipo, dll::tmErro);
        EXPECT_EQ(privado(*d).display(), "") << "no card identifier is left on display";
        EXPECT_FALSE(privado(*d).campos().boConfirmado);
        EXPECT_FALSE(privado(*d).fechando());
        EXPECT_FALSE(boMifare);
        QTest::keyClick(w, Qt::Key_5);
        EXPECT_EQ(privado(*d).display(), "5") << "typing goes on";

        ASSERT_TRUE(servidor_.religa());
        lenta.Remove();
        QTest::qWait(1000);
        boa.Lay(); // read, looked up on a new session, confirmed
    }, false, 60000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "1");
    EXPECT_TRUE(boMifare);
    EXPECT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(rdmTecladoGenerico->adcTecladoGenerico->generation(), 2u) << "one new session";
}

} // namespace
