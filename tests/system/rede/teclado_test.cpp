// The keypad as an operator uses it while the server is out of reach: the
// comanda list (Alt+C) and a card laid on the reader, with the link cut
// before any session and while one is open. While a call is pending the
// keypad takes Esc alone and answers it at once; every other key is dropped,
// never replayed; a call that runs out of time shows one message within its
// deadline and leaves the keypad open; the first call after the link
// returns succeeds.

#include "FimDoModulo.h"
#include "Rede.h"

#include "ChamadaModal.h"
#include "FakePcsc.h"
#include "TecladoTeste.h"

#include "host/wbn/PcscBackend.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"
#include "server/ConsultaDados.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Cli_Vmk00461;
using rede::Relogio;

namespace {

const std::string kLeitor = "Leitor Falso 00 00";
const std::string kPrazos = "Connect Timeout=2;Command Timeout=2";

// How late the event loop runs a timer due now, at worst of a few: what the
// machine's load adds to anything the keypad does.
int atrasoDoLaco() {
    int pior = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        bool feito = false;
        QTimer::singleShot(0, [&] { feito = true; });
        while (!feito)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pior = std::max(pior, int(t.elapsed()));
    }
    return pior;
}

// The keypad answers Esc within 200 ms: measured from the event loop, from
// the key to the keypad taking a digit again, with the loop's own lateness
// (twice over) and a tenth of a second allowed for the machine's load.
constexpr int kEscMs = 200;

class TecladoRede : public TecladoTeste {
protected:
    void SetUp() override {
        TecladoTeste::SetUp();
        esperaConsultas_ = false; // the tests look at the keypad while its calls are pending
        conexao_ = rede::conexao(1, kPrazos);
        qputenv("ZEL_STRING_CONEXAO", QByteArray::fromStdString(conexao_));
        pcsc_->SetReaders({kLeitor});
        // GET DATA answers the demo card's identifier and 90 00
        pcsc_->SetAnswer([](const std::string& comando) -> std::string {
            if (comando != std::string("\xFF\xCA\x00\x00\x00", 5))
                return std::string("\x6D\x00", 2);
            return std::string("\x04\xA1\xB2\xC3\xD4\xE5\xF6\x90\x00", 9);
        });
        anteriorPcsc_ = Pkg_Wbn00738::PcscBackend::SetDefault(pcsc_);
        pesquisaAnterior_ = Pkg_Wbn00738::Pesquisa;
        Pkg_Wbn00738::Pesquisa = [this](zel::TClientDataSet* cds, int, const std::string&, int, int, int,
                                        int, int) {
            listas_.push_back(cds->RecordCount());
            return false; // closed without a choice
        };
        gravaParametros({{"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"}});
    }
    void TearDown() override {
        Pkg_Wbn00738::Pesquisa = pesquisaAnterior_;
        Pkg_Wbn00738::PcscBackend::SetDefault(anteriorPcsc_);
        TecladoTeste::TearDown();
        delete Srv_Vmk00461::rdmTecladoGenerico;
        Srv_Vmk00461::rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_STRING_CONEXAO");
    }

    int prazo() const { return Srv_Vmk00461::prazoMs(conexao_) + rede::kFolgaMs; }

    // Opens the list and waits for it (or a message) within the deadline.
    bool listaAbre() {
        const std::size_t antes = listas_.size();
        digita("{ALT+C}");
        return esperaAte([&] { return listas_.size() > antes || !mensagens_.mensagens().empty(); }, prazo()) &&
               listas_.size() > antes;
    }

    // Esc on a pending call, then a digit: the time until the keypad takes
    // it, and whether it did.
    void escAtende(const std::string& digito, QWidget* w = nullptr) {
        const int folga = 2 * atrasoDoLaco() + 100;
        const auto t = Relogio::now();
        if (w) {
            QTest::keyClick(w, Qt::Key_Escape);
            QTest::keyClick(w, Qt::Key(digito[0]));
        } else {
            digita("{ESC}" + digito);
        }
        const bool tomou = esperaAte([&] { return privado(*frmTecladoGenerico).display() == digito; },
                                     kEscMs + folga);
        const long long ms = rede::msDesde(t);
        // What was measured, for the log of a run under load.
        std::printf("Esc answered in %lld ms (bound %d ms)\n", ms, kEscMs + folga);
        EXPECT_TRUE(tomou) << "the keypad did not take a digit after Esc; display \""
                           << privado(*frmTecladoGenerico).display() << "\"";
        EXPECT_LE(ms, kEscMs + folga) << "Esc answered in " << ms << " ms";
        EXPECT_FALSE(privado(*frmTecladoGenerico).fechando()) << "Esc on a pending call closed the keypad";
    }

    // One message within the deadline that says the server did not answer,
    // in the operator's words: a call that ran out of time as the kept
    // failure of the early connect (the link was down when the keypad
    // opened).
    void mensagemNoPrazo(Relogio::time_point desde) {
        ASSERT_TRUE(esperaAte([&] { return !mensagens_.mensagens().empty(); }, prazo()))
            << "no message within " << prazo() << " ms";
        EXPECT_LE(rede::msDesde(desde), prazo());
        ASSERT_EQ(mensagens_.mensagens().size(), 1u);
        const std::string& texto = mensagens_.mensagens()[0].texto;
        EXPECT_NE(texto.find("respondeu em "), std::string::npos) << texto;
        EXPECT_EQ(mensagens_.mensagens()[0].detalhe.find(rede::senha()), std::string::npos)
            << "the password is in the message's detail";
        EXPECT_EQ(texto.find(rede::senha()), std::string::npos) << "the password is in the message";
    }

    std::string conexao_;
    std::shared_ptr<zel::test::FakePcsc> pcsc_ = std::make_shared<zel::test::FakePcsc>();
    std::shared_ptr<Pkg_Wbn00738::PcscBackend> anteriorPcsc_;
    Pkg_Wbn00738::TPesquisa pesquisaAnterior_;
    std::vector<int> listas_; // the rows of each list shown
};

Abertura comanda() {
    Abertura a;
    a.cabecalho = "Comanda";
    a.titulo = "Informe a comanda";
    return a;
}

// Both cases: the session open (a list shown first) and none (cut before
// the keypad opened).
class ListaRede : public TecladoRede, public ::testing::WithParamInterface<bool> {};

TEST_P(ListaRede, pending_list_takes_esc_at_once_then_shows_its_message_within_the_deadline) {
    const bool sessaoAberta = GetParam();
    std::optional<rede::Corte> corte;
    if (!sessaoAberta)
        corte.emplace(1);
    abre(comanda());
    if (sessaoAberta) {
        ASSERT_TRUE(listaAbre());
        EXPECT_GT(listas_[0], 0);
        corte.emplace(1);
    }
    const std::size_t listas = listas_.size();
    digita("{ALT+C}");
    ASSERT_TRUE(privado(dlg()).consultando());
    digita("4"); // dropped while the call is pending
    escAtende("5");
    EXPECT_FALSE(privado(dlg()).consultando());
    EXPECT_EQ(listas_.size(), listas) << "an abandoned list was shown";

    mensagens_.limpa();
    digita("{BS}");
    const auto t = Relogio::now();
    digita("{ALT+C}");
    digita("{ENTER}"); // dropped too: the keypad does not confirm
    mensagemNoPrazo(t);
    EXPECT_FALSE(privado(dlg()).fechando());
    EXPECT_EQ(display(), "");

    corte->religa();
    mensagens_.limpa();
    EXPECT_TRUE(listaAbre()) << (mensagens_.mensagens().empty() ? "" : mensagens_.mensagens()[0].texto);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << "a message of an earlier call came late";
}

INSTANTIATE_TEST_SUITE_P(Sessao, ListaRede, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "open" : "fresh"); });

class CartaoRede : public TecladoRede, public ::testing::WithParamInterface<bool> {};

TEST_P(CartaoRede, card_lookup_across_a_cut_link_takes_esc_then_shows_its_message_and_the_next_card_confirms) {
    const bool sessaoAberta = GetParam();
    std::optional<rede::Corte> corte;
    std::string valor;
    if (sessaoAberta) {
        EXPECT_TRUE(chamaComanda(valor, [&](QWidget*) { pcsc_->LayCard(kLeitor); }, false, prazo()));
        EXPECT_EQ(valor, "7");
        pcsc_->RemoveCard(kLeitor);
    }
    corte.emplace(1);
    valor.clear();
    const bool ok = chamaComanda(
        valor,
        [&](QWidget* w) {
            auto& d = privado(*frmTecladoGenerico);
            // Esc on the pending lookup: at once, the display cleared of the card
            pcsc_->LayCard(kLeitor);
            ASSERT_TRUE(esperaAte([&] { return d.consultando(); }, prazo())) << "the lookup did not start";
            QTest::keyClick(w, Qt::Key_4); // dropped
            escAtende("5", w);
            EXPECT_FALSE(d.consultando());
            EXPECT_FALSE(boMifare);
            pcsc_->RemoveCard(kLeitor);
            QTest::keyClick(w, Qt::Key_Backspace);
            ASSERT_EQ(d.display(), "");
            // left to run out: one message within the deadline
            const auto t = Relogio::now();
            pcsc_->LayCard(kLeitor);
            mensagemNoPrazo(t);
            EXPECT_EQ(d.display(), "") << "a failed lookup clears the display";
            EXPECT_FALSE(d.fechando());
            // the link back, the card laid again: its comanda confirms
            corte->religa();
            mensagens_.limpa();
            pcsc_->RemoveCard(kLeitor);
            QTest::keyClick(w, Qt::Key_3); // typed while no call is pending: taken
            EXPECT_EQ(d.display(), "3");
            pcsc_->LayCard(kLeitor);
        },
        false, 3 * prazo());
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.mensagens()[0].texto;
}

INSTANTIATE_TEST_SUITE_P(Sessao, CartaoRede, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "open" : "fresh"); });

} // namespace
