// The card reader component through libpcsclite and a real pcscd, with
// vpcd's virtual reader and the virtual card. pcscd is started by the test
// set-up (scripts/lib/pcscd.sh, which exports ZEL_TEST_PCSCD=1); without it
// these tests fail, so that a green run means the card path was tried.

#include "host/wbn/TPCSCConnector.h"

#include "Eventos.h"
#include "cartao/CartaoVirtual.h"

#include <QThread>
#include <gtest/gtest.h>

#include <iostream>
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Pkg_Wbn00738::TPCSCConnector;
using zel::teste::CartaoVirtual;
using zel::teste::EsperaAte;
using zel::teste::Registro;
using zel::teste::RodaEventos;

// vpcd's first slot, the one on port 35963.
const std::string kLeitor = "Virtual PCD 00 00";
const std::string kUidHex = "04A1B2C3D4E5F6";
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kSucesso("\x90\x00", 2);

// Whether pcscd shows a card on the reader, asked straight of libpcsclite.
bool CartaoNoLeitor(bool presente, std::chrono::milliseconds limite = 5s) {
    SCARDCONTEXT contexto = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &contexto) != SCARD_S_SUCCESS)
        return false;
    const auto fim = std::chrono::steady_clock::now() + limite;
    bool visto = false;
    while (!visto && std::chrono::steady_clock::now() < fim) {
        SCARD_READERSTATE estado{};
        estado.szReader = kLeitor.c_str();
        estado.dwCurrentState = SCARD_STATE_UNAWARE;
        if (SCardGetStatusChange(contexto, 0, &estado, 1) == SCARD_S_SUCCESS)
            visto = ((estado.dwEventState & SCARD_STATE_PRESENT) != 0) == presente;
        if (!visto)
            std::this_thread::sleep_for(50ms);
    }
    SCardReleaseContext(contexto);
    return visto;
}

class LeitorVirtual : public ::testing::Test {
protected:
    void SetUp() override {
        const char* rig = std::getenv("ZEL_TEST_PCSCD");
        comRig = rig && std::string(rig) == "1";
        ASSERT_TRUE(comRig)
            << "ZEL_TEST_PCSCD is not set: these tests need pcscd with vpcd's virtual reader, "
               "started by the test command (scripts/lib/pcscd.sh, pcscd_inicia)";
        ASSERT_TRUE(CartaoNoLeitor(false)) << "a card is left on " << kLeitor;
        conector = std::make_unique<TPCSCConnector>(nullptr);
        registro.Liga(*conector);
        ASSERT_TRUE(conector->Init());
        const auto& leitores = conector->ReaderList();
        const auto it = std::find(leitores.begin(), leitores.end(), kLeitor);
        ASSERT_NE(it, leitores.end()) << "pcscd does not list " << kLeitor;
        conector->SetReaderNum(static_cast<int>(it - leitores.begin()));
    }

    void TearDown() override {
        conector.reset();
        cartao.reset();
        // The next test starts with the reader empty.
        if (comRig) {
            EXPECT_TRUE(CartaoNoLeitor(false));
        }
    }

    void Coloca(CartaoVirtual::Opcoes opcoes = CartaoVirtual::ComUid(kUidHex)) {
        cartao = std::make_unique<CartaoVirtual>(std::move(opcoes));
        cartao->Coloca();
        ASSERT_TRUE(cartao->EsperaLeitor(5s)) << "vpcd never asked the card for its ATR";
    }

    // Card inserted connects, as the dialog's handler does.
    void ConectaAoInserir() {
        conector->OnCardInserted = [this](QObject*) {
            registro.eventos.push_back("inserido");
            if (conector->Connect())
                registro.eventos.push_back("conectou");
        };
    }

    bool comRig = false;
    std::unique_ptr<CartaoVirtual> cartao;
    std::unique_ptr<TPCSCConnector> conector;
    Registro registro;
};

TEST_F(LeitorVirtual, init_lists_the_virtual_reader) {
    EXPECT_EQ(conector->NumReaders(), static_cast<int>(conector->ReaderList().size()));
    EXPECT_GE(conector->NumReaders(), 1);
    EXPECT_FALSE(conector->IsReaderOpen());
    EXPECT_FALSE(conector->Connected());
}

TEST_F(LeitorVirtual, card_read_from_laying_to_taking_away) {
    ConectaAoInserir();
    bool conectadoNaRemocao = true;
    conector->OnCardRemoved = [&](QObject*) {
        registro.eventos.push_back("removido");
        conectadoNaRemocao = conector->Connected();
    };
    ASSERT_TRUE(conector->Open());
    RodaEventos(500ms);
    EXPECT_TRUE(registro.eventos.empty()) << "an event with no card on the reader";

    Coloca();
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("ativo") == 1; }));
    // Card active comes from the loop once the read thread has connected.
    EXPECT_EQ(registro.eventos, (std::vector<std::string>{"inserido", "conectou", "ativo"}));
    EXPECT_FALSE(registro.foraDoLugar);
    EXPECT_TRUE(conector->Connected());

    auto r = Le(*conector, registro, kGetData);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, CartaoVirtual::DeHex(kUidHex) + kSucesso);
    // Each read connects afresh and ends with its answer.
    EXPECT_FALSE(conector->Connected());
    r = Le(*conector, registro, std::string("\x00\xA4\x04\x00", 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, std::string("\x6D\x00", 2));
    const auto comandos = cartao->Comandos();
    ASSERT_FALSE(comandos.empty());
    EXPECT_EQ(comandos.front(), kGetData);

    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));
    cartao->Retira();
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; }));
    EXPECT_FALSE(conectadoNaRemocao);
    EXPECT_FALSE(conector->Connected());
    EXPECT_TRUE(conector->IsReaderOpen());
    EXPECT_THROW(conector->SendToCard(kGetData), zel::Exception);
}

TEST_F(LeitorVirtual, card_on_the_reader_before_open_is_reported_once_the_loop_runs) {
    Coloca();
    ASSERT_TRUE(CartaoNoLeitor(true));
    ASSERT_TRUE(conector->Open());
    QThread::msleep(300);
    EXPECT_TRUE(registro.eventos.empty()) << "an event raised outside the event loop";
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; }));
    RodaEventos(1s);
    EXPECT_EQ(registro.eventos, std::vector<std::string>{"inserido"});
    EXPECT_FALSE(registro.foraDoLugar);
}

TEST_F(LeitorVirtual, no_event_after_the_component_is_freed) {
    Coloca();
    ASSERT_TRUE(CartaoNoLeitor(true));
    ASSERT_TRUE(conector->Open());
    // The watcher sees the card and posts it; the component goes before the
    // loop delivers it, and the card's removal comes after.
    QThread::msleep(500);
    // Freeing cancels and joins the watcher: the GUI thread waits that long.
    const auto inicio = std::chrono::steady_clock::now();
    conector.reset();
    const auto livre = std::chrono::steady_clock::now() - inicio;
    std::cout << "freeing an open component took "
              << std::chrono::duration<double, std::milli>(livre).count() << " ms" << std::endl;
    EXPECT_LT(livre, 500ms);
    RodaEventos(300ms);
    cartao->Retira();
    RodaEventos(800ms);
    EXPECT_TRUE(registro.eventos.empty());

    // What it held is let go: another component reads the reader at once.
    TPCSCConnector outro(nullptr);
    ASSERT_TRUE(outro.Init());
    EXPECT_GE(outro.NumReaders(), 1);
}

TEST_F(LeitorVirtual, answers_reach_the_component_whole) {
    std::string longa(600, '\xAB');
    longa += kSucesso;
    const struct {
        CartaoVirtual::Resposta resposta;
        std::string dada;
        std::string esperada;
    } casos[] = {
        {CartaoVirtual::Resposta::Dada, longa, longa},
        {CartaoVirtual::Resposta::Lixo, {}, CartaoVirtual::kLixo},
    };
    ASSERT_TRUE(conector->Open());
    for (const auto& caso : casos) {
        auto opcoes = CartaoVirtual::ComUid(kUidHex);
        opcoes.resposta = caso.resposta;
        opcoes.dada = caso.dada;
        Coloca(opcoes);
        ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; }));
        const auto r = Le(*conector, registro, kGetData);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->answer, caso.esperada);
        cartao->Retira();
        ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; }));
        registro.eventos.clear();
    }
}

} // namespace
