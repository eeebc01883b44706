// Cards that misbehave on the real pcscd with vpcd's reader, the comanda
// prompt open: a card taken away while it answers GET DATA, a card that
// answers nothing, one whose answer runs to 300 bytes. The operator sees at
// most one clear message, what was typed stays, the keypad keeps working,
// and the next good card is read.

#include "ChamadaModal.h"
#include "TesteComLeitor.h"
#include "GravadorMensagens.h"

#include "card/VirtualCard.h"
#include "client/Cli_Vmk00461.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <thread>

using namespace Cli_Vmk00461;
using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

const char* kUid = "04A1B2C3D4E5F6"; // comanda "7" of the demo restaurant

class CartaoFalho : public TesteComLeitor {
protected:
    // Until the card has received its first command (GET DATA).
    static bool esperaComando(const VirtualCard& c, std::chrono::milliseconds limite) {
        const auto fim = std::chrono::steady_clock::now() + limite;
        while (c.Commands().empty()) {
            if (std::chrono::steady_clock::now() >= fim)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    GravadorMensagens mensagens_;
};

// vpcd hands the reader's answer over as an empty one when the card goes
// before answering: the keypad treats it as it treats any empty answer, an
// empty display refused by confirm with the prompt's own message.
TEST_F(CartaoFalho, card_taken_away_during_get_data_is_refused_and_the_next_card_is_read) {
    auto lenta = VirtualCard::WithUid(kUid);
    lenta.delay = 2000ms;
    lenta.comesBack = false;
    VirtualCard cartao(lenta);
    VirtualCard outro(VirtualCard::WithUid(kUid));
    std::string valor;
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        QTest::keyClick(w, Qt::Key_1);
        // Lifted by the operator's hand while it answers: the reader's
        // transmit waits for it on this thread meanwhile.
        std::thread mao([&] {
            if (esperaComando(cartao, 10s))
                cartao.Remove();
        });
        cartao.Lay();
        const bool houve = esperaAte([&] { return !mensagens_.mensagens().empty(); }, 10000);
        mao.join();
        ASSERT_TRUE(houve) << "the lost read said nothing";
        ASSERT_EQ(cartao.Commands().size(), 1u);
        EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{"Informe a comanda."});
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "");
        EXPECT_FALSE(privado(*frmTecladoGenerico).fechando());
        QTest::keyClick(w, Qt::Key_3);
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "3") << "typing goes on";
        QTest::qWait(1000);
        outro.Lay();
    }, false, 20000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_EQ(mensagens_.mensagens().size(), 1u);
}

// vpcd passes an empty answer on only once the card's connection moves (it
// waits on a read of no bytes), so the card that answers nothing is lifted
// a moment later, as the operator would lift a card that does not beep.
TEST_F(CartaoFalho, card_answering_nothing_is_refused_and_typing_goes_on) {
    auto opcoes = VirtualCard::WithUid(kUid);
    opcoes.answer = VirtualCard::Answer::Empty;
    opcoes.comesBack = false;
    VirtualCard cartao(opcoes);
    std::string valor;
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        std::thread mao([&] {
            if (esperaComando(cartao, 10s)) {
                std::this_thread::sleep_for(500ms);
                cartao.Remove();
            }
        });
        cartao.Lay();
        const bool houve = esperaAte([&] { return !mensagens_.mensagens().empty(); }, 10000);
        mao.join();
        ASSERT_TRUE(houve) << "the empty answer said nothing";
        EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{"Informe a comanda."});
        EXPECT_FALSE(privado(*frmTecladoGenerico).fechando());
        QTest::keyClick(w, Qt::Key_4);
        QTest::keyClick(w, Qt::Key_5);
        QTest::keyClick(w, Qt::Key_Return);
    }, false, 20000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "45");
    EXPECT_FALSE(boMifare);
    EXPECT_EQ(mensagens_.mensagens().size(), 1u);
}

TEST_F(CartaoFalho, answer_of_300_bytes_is_looked_up_whole) {
    const std::string resposta = std::string(298, '\x5A') + std::string("\x90\x00", 2);
    {
        zel::TADOConnection c;
        c.Mode = zel::ConnectMode::ReadWrite;
        c.ConnectionString = QStringLiteral("Provider=SQLite;Data Source=%1")
                                 .arg(QString::fromStdString(estacao_->banco()));
        c.Open();
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.prepare("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL, CDFILIAL) "
                              "VALUES (?, 'longa', '0001')"));
        q.bindValue(0, QString::fromStdString(VirtualCard::ToHex(resposta)));
        ASSERT_TRUE(q.exec());
    }
    auto opcoes = VirtualCard::WithUid(kUid);
    opcoes.answer = VirtualCard::Answer::Given;
    opcoes.given = resposta;
    VirtualCard cartao(opcoes);
    std::string valor;
    EXPECT_TRUE(chamaComanda(valor, [&](QWidget*) { cartao.Lay(); }, false, 15000));
    EXPECT_EQ(valor, "longa");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

} // namespace
