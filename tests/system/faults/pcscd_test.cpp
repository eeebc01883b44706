// pcscd stopped and started again while the comanda prompt is open, and the
// reader lost while a card is being read on it (with vpcd, the daemon
// stopping is what a reader pulled out looks like). Typing goes on while
// the reader is gone, nothing typed is lost, and a card laid once the
// daemon is back is read. They stop the run's shared pcscd: they run alone.

#include "ChamadaModal.h"
#include "TesteComLeitor.h"
#include "GravadorMensagens.h"
#include "ServicoParado.h"

#include "card/VirtualCard.h"
#include "client/Cli_Vmk00461.h"
#include "host/wbn/TPCSCConnector.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Cli_Vmk00461;
using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

const char* kUid = "04A1B2C3D4E5F6"; // comanda "7" of the demo restaurant

class PcscdFalho : public TesteComLeitor {
protected:
    void digita(QWidget* w, Qt::Key tecla) { QTest::keyClick(w, tecla); }

    GravadorMensagens mensagens_;
    ServicoParado pcscd_{ServicoParado::Servico::Pcscd};
};

TEST_F(PcscdFalho, typing_goes_on_while_pcscd_is_down_and_a_card_laid_once_it_is_back_is_read) {
    VirtualCard cartao(VirtualCard::WithUid(kUid));
    std::string valor;
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        ASSERT_NE(cartaoMifare, nullptr);
        ASSERT_TRUE(cartaoMifare->IsReaderOpen()) << "vpcd's reader was not opened";
        digita(w, Qt::Key_1);
        digita(w, Qt::Key_2);
        ASSERT_TRUE(pcscd_.para());
        // Long enough for the reader's watcher to find the daemon gone and
        // look for it again, more than once.
        QTest::qWait(2500);
        digita(w, Qt::Key_3);
        digita(w, Qt::Key_Backspace);
        digita(w, Qt::Key_4);
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "124");
        EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
        ASSERT_TRUE(pcscd_.religa());
        digita(w, Qt::Key_5);
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "1245");
        cartao.Lay();
    }, false, 30000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "7") << "the card laid after the restart was not read";
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

TEST_F(PcscdFalho, reader_lost_while_a_card_is_read_keeps_the_typing_and_reads_it_when_back) {
    auto lenta = VirtualCard::WithUid(kUid);
    lenta.delay = 1500ms; // each answer, so the daemon goes in the middle of one
    VirtualCard cartao(lenta);
    std::string valor;
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        digita(w, Qt::Key_1);
        digita(w, Qt::Key_2);
        std::thread leitor([&] {
            for (int i = 0; i < 1000 && cartao.Commands().empty(); ++i)
                std::this_thread::sleep_for(10ms);
            if (!cartao.Commands().empty())
                (void)pcscd_.para();
        });
        cartao.Lay();
        const bool houve = esperaAte([&] { return !mensagens_.mensagens().empty(); }, 15000);
        leitor.join();
        ASSERT_TRUE(pcscd_.parado()) << "the card was never read";
        ASSERT_TRUE(houve) << "the lost read said nothing";
        const dll::MensagemInfo m = mensagens_.mensagens()[0];
        EXPECT_EQ(m.tipo, dll::tmErro);
        EXPECT_NE(m.texto.find("Virtual PCD"), std::string::npos) << "names the reader: " << m.texto;
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "12") << "what was typed stays";
        EXPECT_FALSE(privado(*frmTecladoGenerico).fechando());
        digita(w, Qt::Key_3);
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "123");
        // The card lies on: once the daemon is back it is read again.
        ASSERT_TRUE(pcscd_.religa());
    }, false, 40000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_EQ(mensagens_.mensagens().size(), 1u) << mensagens_.textos().back();
}

} // namespace
