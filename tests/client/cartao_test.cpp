// A comanda from a card through the keypad: the reader component over an
// in-memory pcscd, the lookup in a real SQLite database, the modal call as
// the host makes it. The same paths through the real pcscd and vpcd are the
// end-to-end tests'.

#include "BancoTeste.h"
#include "ChamadaModal.h"
#include "FakePcsc.h"
#include "TecladoTeste.h"

#include "host/wbn/PcscBackend.h"
#include "host/wbn/TPCSCConnector.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace Cli_Vmk00461;
using Srv_Vmk00461::rdmTecladoGenerico;
using zel::test::FakePcsc;

namespace {

const std::string kLeitor = "Leitor Falso 00 00";
const std::string kComanda = "Informe a comanda";

class CartaoTeste : public TecladoTeste {
protected:
    void SetUp() override {
        TecladoTeste::SetUp();
        banco_ = std::make_unique<teste::BancoTeste>(teste::Motor::SQLite);
        banco_->preencheFixture();
        qputenv("ZEL_STRING_CONEXAO", banco_->conexao().toUtf8());
        pcsc_->SetReaders({kLeitor});
        respondeUid("04A1B2C3D4E5F6");
        anterior_ = Pkg_Wbn00738::PcscBackend::SetDefault(pcsc_);
        gravaParametros({{"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"}});
    }
    void TearDown() override {
        Pkg_Wbn00738::PcscBackend::SetDefault(anterior_);
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_STRING_CONEXAO");
        TecladoTeste::TearDown();
        EXPECT_EQ(cartaoMifare, nullptr);
        // A read thread frees its own context once its answer is in: on a
        // loaded machine that may come a moment after the call returned.
        EXPECT_TRUE(espera([&] { return pcsc_->LiveContexts() == 0; }))
            << "the component was not freed: " << pcsc_->LiveContexts() << " contexts live";
    }

    // GET DATA answers the identifier and 90 00.
    void respondeUid(const std::string& hex) {
        pcsc_->SetAnswer([hex](const std::string& comando) -> std::string {
            if (comando != std::string("\xFF\xCA\x00\x00\x00", 5))
                return std::string("\x6D\x00", 2);
            std::string b;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                b.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
            return b + std::string("\x90\x00", 2);
        });
    }

    static bool chama(std::string& valor, const std::function<void(QWidget*)>& aberto,
                      bool mascarado = false) {
        return chamaComanda(valor, aberto, mascarado);
    }
    static bool espera(const std::function<bool()>& condicao) { return esperaAte(condicao); }

    std::shared_ptr<FakePcsc> pcsc_ = std::make_shared<FakePcsc>();
    std::shared_ptr<Pkg_Wbn00738::PcscBackend> anterior_;
    std::unique_ptr<teste::BancoTeste> banco_;
};

} // namespace

TEST_F(CartaoTeste, card_with_a_row_confirms_its_comanda_at_once) {
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { pcsc_->LayCard(kLeitor); }));
    EXPECT_EQ(valor, "1");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty());
}

TEST_F(CartaoTeste, card_without_a_row_confirms_the_empty_text) {
    respondeUid("0499999999999999");
    std::string valor = "antes";
    EXPECT_TRUE(chama(valor, [&](QWidget*) { pcsc_->LayCard(kLeitor); }));
    EXPECT_EQ(valor, "");
}

TEST_F(CartaoTeste, card_on_the_reader_before_the_dialog_opens_is_read) {
    pcsc_->LayCard(kLeitor);
    std::string valor;
    EXPECT_TRUE(chama(valor, [](QWidget*) {}));
    EXPECT_EQ(valor, "1");
}

TEST_F(CartaoTeste, long_identifier_is_looked_up_whole_past_the_limit) {
    const std::string uid(60, 'A'); // 30 bytes, and 90 00: 64 hex digits
    banco_->executa("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL, CDFILIAL) "
                    "VALUES (?, 'longa', '0001')",
                    {QString::fromStdString(uid + "9000")});
    respondeUid(uid);
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { pcsc_->LayCard(kLeitor); }));
    EXPECT_EQ(valor, "longa");
}

TEST_F(CartaoTeste, masked_entry_hands_back_the_card_comanda) {
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { pcsc_->LayCard(kLeitor); }, true));
    EXPECT_EQ(valor, "1");
}

TEST_F(CartaoTeste, failed_lookup_is_shown_and_a_typed_comanda_is_returned_as_typed) {
    qputenv("ZEL_STRING_CONEXAO",
            QByteArray("Provider=SQLite;Data Source=") + pastaEstacao().c_str() + "/fora.db");
    std::string valor;
    const bool ok = chama(valor, [&](QWidget* w) {
        pcsc_->LayCard(kLeitor);
        ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
        auto* d = frmTecladoGenerico;
        EXPECT_EQ(privado(*d).display(), "") << "no identifier left on display";
        EXPECT_FALSE(privado(*d).campos().boConfirmado);
        EXPECT_FALSE(boMifare);
        EXPECT_FALSE(privado(*d).fechando());
        QTest::keyClick(w, Qt::Key_4);
        QTest::keyClick(w, Qt::Key_5);
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "45");
    EXPECT_FALSE(boMifare);
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(int(mensagens_.mensagens()[0].tipo), 3);
    EXPECT_EQ(mensagens_.mensagens()[0].idEsquema, "001");
    EXPECT_NE(mensagens_.mensagens()[0].detalhe.find("fora.db"), std::string::npos);
}

TEST_F(CartaoTeste, refused_card_read_leaves_typed_input_unlooked_up) {
    pcsc_->SetAnswer([](const std::string&) { return std::string(); });
    std::string valor;
    const bool ok = chama(valor, [&](QWidget* w) {
        pcsc_->LayCard(kLeitor);
        ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
        EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{"Informe a comanda."});
        QTest::keyClick(w, Qt::Key_7);
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "7");
    EXPECT_FALSE(boMifare);
}

TEST_F(CartaoTeste, no_reader_leaves_typing_working) {
    pcsc_->SetReaders({});
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget* w) {
        EXPECT_NE(cartaoMifare, nullptr);
        EXPECT_FALSE(cartaoMifare->IsReaderOpen());
        QTest::keyClick(w, Qt::Key_8);
        QTest::keyClick(w, Qt::Key_Return);
    }));
    EXPECT_EQ(valor, "8");
}

TEST_F(CartaoTeste, reader_is_started_only_for_the_comanda_prompt) {
    std::string valor;
    QTimer::singleShot(0, [] {
        EXPECT_EQ(cartaoMifare, nullptr);
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(TecladoNumerico(valor, "Mesa", "Informe a mesa", "", 10, false, false, false, "",
                                 false));
    EXPECT_EQ(pcsc_->Calls("EstablishContext"), 0);
}

TEST_F(CartaoTeste, two_comanda_dialogs_each_make_and_free_their_reader) {
    for (int i = 0; i < 2; ++i) {
        std::string valor;
        EXPECT_TRUE(chama(valor, [&](QWidget*) {
            // The component's context and its watcher's: one component at a time.
            EXPECT_TRUE(espera([&] { return pcsc_->LiveContexts() == 2; }));
            pcsc_->LayCard(kLeitor);
        }));
        EXPECT_EQ(valor, "1");
        EXPECT_EQ(cartaoMifare, nullptr);
        pcsc_->RemoveCard(kLeitor);
    }
}

TEST_F(CartaoTeste, reader_that_fails_to_start_is_freed_with_the_dialog) {
    pcsc_->FailNext("ListReaders", SCARD_F_INTERNAL_ERROR);
    std::string valor = "antes";
    EXPECT_FALSE(chama(valor, [](QWidget*) { ADD_FAILURE() << "the keypad opened"; }));
    EXPECT_EQ(valor, "antes");
    EXPECT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(cartaoMifare, nullptr);
}
