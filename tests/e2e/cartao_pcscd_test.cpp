// The card path end to end inside the host process: the keypad's reader on
// the real pcscd with vpcd's virtual reader, a virtual card, the demo
// database. Run under AddressSanitizer too: a card read closes the dialog
// and the reader is freed after its own event has returned.

#include "ChamadaModal.h"
#include "TesteComLeitor.h"
#include "GravadorMensagens.h"

#include "cartao/CartaoVirtual.h"
#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico.h"
#include "host/dll/TBlendedBitBtn.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace Cli_Vmk00461;
using zel::teste::CartaoVirtual;
using namespace std::chrono_literals;

namespace {

class CartaoPcscd : public TesteComLeitor {
protected:
    static bool chama(std::string& valor, const std::function<void(QWidget*)>& aberto) {
        return chamaComanda(valor, aberto, false, 15000);
    }
    static bool espera(const std::function<bool()>& condicao) { return esperaAte(condicao, 10000); }

    GravadorMensagens mensagens_;
};

} // namespace

TEST_F(CartaoPcscd, card_laid_on_the_open_prompt_confirms_its_comanda) {
    CartaoVirtual cartao(CartaoVirtual::ComUid("04A1B2C3D4E5F6"));
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Coloca(); }));
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

TEST_F(CartaoPcscd, two_prompts_in_a_row_each_read_with_their_own_reader) {
    for (const auto& [uid, comanda] : {std::pair{"04A1B2C3D4E501", "1"}, {"04A1B2C3D4E502", "2"}}) {
        CartaoVirtual cartao(CartaoVirtual::ComUid(uid));
        std::string valor;
        EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Coloca(); }));
        EXPECT_EQ(valor, comanda);
        EXPECT_EQ(cartaoMifare, nullptr);
        cartao.Retira();
        // pcscd looks for the card every 400 ms or so: a card laid again
        // sooner is taken for the one before, powered as it was.
        QTest::qWait(1000);
    }
}

TEST_F(CartaoPcscd, unreachable_database_shows_the_error_and_typing_goes_on) {
    qputenv("ZEL_STRING_CONEXAO",
            QByteArray::fromStdString("Provider=SQLite;Data Source=" + estacao_->pasta() + "/fora.db"));
    CartaoVirtual cartao(CartaoVirtual::ComUid("04A1B2C3D4E5F6"));
    std::string valor;
    const bool ok = chama(valor, [&](QWidget* w) {
        cartao.Coloca();
        ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
        EXPECT_EQ(frmTecladoGenerico->display(), "");
        EXPECT_FALSE(boMifare);
        QTest::keyClick(w, Qt::Key_4);
        QTest::keyClick(w, Qt::Key_5);
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "45");
    EXPECT_FALSE(boMifare);
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_NE(mensagens_.mensagens()[0].texto.find("fora.db"), std::string::npos);
}

TEST_F(CartaoPcscd, card_answering_garbage_is_looked_up_as_given) {
    auto opcoes = CartaoVirtual::ComUid("04A1B2C3D4E5F6");
    opcoes.resposta = CartaoVirtual::Resposta::Lixo;
    CartaoVirtual cartao(opcoes);
    std::string valor = "antes";
    EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Coloca(); }));
    EXPECT_EQ(valor, "") << "no card row holds those bytes";
}

TEST_F(CartaoPcscd, long_answer_reaches_the_lookup_whole) {
    auto opcoes = CartaoVirtual::ComUid("04A1B2C3D4E5F6");
    opcoes.resposta = CartaoVirtual::Resposta::Dada;
    opcoes.dada = std::string(298, '\x5A') + std::string("\x90\x00", 2);
    CartaoVirtual cartao(opcoes);
    std::string valor = "antes";
    const bool ok = chama(valor, [&](QWidget*) { cartao.Coloca(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "");
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}
