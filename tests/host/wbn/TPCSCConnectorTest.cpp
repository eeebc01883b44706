// The card reader component against an in-memory pcscd: the cases that a
// real daemon cannot be made to show on demand (a failing call, a daemon
// that stops and comes back, a cancel that is lost, a card swapped between
// two looks).

#include "host/wbn/TPCSCConnector.h"

#include "Eventos.h"
#include "PcscFalso.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Pkg_Wbn00738::TPCSCConnector;
using zel::teste::EsperaAte;
using zel::teste::Le;
using zel::teste::PcscFalso;
using zel::teste::Registro;
using zel::teste::RodaEventos;

const std::string kLeitor = "Leitor Falso 00 00";
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);

class Conector : public ::testing::Test {
protected:
    void SetUp() override {
        pcsc->DefineLeitores({kLeitor});
        conector = std::make_unique<TPCSCConnector>(nullptr, pcsc);
        registro.Liga(*conector);
    }

    void Abre() {
        ASSERT_TRUE(conector->Init());
        ASSERT_EQ(conector->NumReaders(), 1);
        conector->SetReaderNum(0);
        ASSERT_TRUE(conector->Open());
    }

    // Card inserted connects, as the dialog's handler does.
    void ConectaAoInserir() {
        conector->OnCardInserted = [this](QObject*) {
            registro.eventos.push_back("inserido");
            if (conector->Connect())
                registro.eventos.push_back("conectou");
        };
    }

    std::shared_ptr<PcscFalso> pcsc = std::make_shared<PcscFalso>();
    std::unique_ptr<TPCSCConnector> conector;
    Registro registro;
};

struct SemLeitor {
    const char* chamada;
    LONG rv;
};

class ConectorSemLeitor : public Conector, public ::testing::WithParamInterface<SemLeitor> {};

TEST_P(ConectorSemLeitor, lists_none_and_stays_quiet) {
    pcsc->FalhaProxima(GetParam().chamada, GetParam().rv);
    EXPECT_TRUE(conector->Init());
    EXPECT_EQ(conector->NumReaders(), 0);
    EXPECT_EQ(conector->ReaderNum(), -1);
    EXPECT_EQ(conector->LastError(), GetParam().rv);
    EXPECT_FALSE(conector->Open());
    EXPECT_FALSE(conector->IsReaderOpen());
    EXPECT_FALSE(conector->Connect());
    EXPECT_THROW(conector->SetReaderNum(0), zel::Exception);
    RodaEventos(100ms);
    EXPECT_TRUE(registro.eventos.empty());
}

INSTANTIATE_TEST_SUITE_P(conector, ConectorSemLeitor,
                         ::testing::Values(SemLeitor{"EstablishContext", SCARD_E_NO_SERVICE},
                                           SemLeitor{"EstablishContext", SCARD_E_SERVICE_STOPPED},
                                           SemLeitor{"ListReaders", SCARD_E_NO_READERS_AVAILABLE},
                                           SemLeitor{"ListReaders", SCARD_E_NO_SERVICE}));

TEST_F(Conector, init_failure_names_the_call_and_its_reason) {
    const struct {
        const char* chamada;
        LONG rv;
        const char* texto;
    } casos[] = {
        {"EstablishContext", SCARD_E_NO_MEMORY,
         "N\xE3o foi poss\xEDvel acessar os leitores de cart\xE3o: SCardEstablishContext: Not enough memory. "
         "(0x80100006)"},
        {"ListReaders", SCARD_F_INTERNAL_ERROR,
         "N\xE3o foi poss\xEDvel listar os leitores de cart\xE3o: SCardListReaders: Internal error. (0x80100001)"},
    };
    for (const auto& caso : casos) {
        pcsc->FalhaProxima(caso.chamada, caso.rv);
        try {
            conector->Init();
            ADD_FAILURE() << caso.chamada << " failing did not raise";
        } catch (const zel::Exception& e) {
            EXPECT_STREQ(e.what(), caso.texto);
        }
        EXPECT_EQ(conector->NumReaders(), 0);
    }
    // The failed Init left no context behind.
    conector.reset();
    EXPECT_EQ(pcsc->ContextosVivos(), 0);
}

TEST_F(Conector, card_on_the_reader_at_open_is_reported_once_the_loop_runs) {
    pcsc->ColocaCartao(kLeitor);
    Abre();
    // The watcher has looked and posted, but nothing is raised outside the
    // event loop.
    for (int i = 0; i < 300 && pcsc->Chamadas("GetStatusChange") < 2; ++i)
        QThread::msleep(10);
    EXPECT_TRUE(registro.eventos.empty());

    ASSERT_TRUE(EsperaAte([&] { return !registro.eventos.empty(); }));
    RodaEventos(200ms);
    EXPECT_EQ(registro.eventos, std::vector<std::string>{"inserido"});
    EXPECT_FALSE(registro.foraDoLugar);
}

TEST_F(Conector, connect_reads_on_a_thread_of_its_own_and_active_comes_from_the_loop) {
    ConectaAoInserir();
    Abre();
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("ativo") == 1; }));
    EXPECT_EQ(registro.eventos, (std::vector<std::string>{"inserido", "conectou", "ativo"}));
    EXPECT_TRUE(conector->Connected());
    EXPECT_EQ(pcsc->CartoesVivos(), 1);

    // Connecting again lets the first read go: its thread frees its card.
    ASSERT_TRUE(conector->Connect());
    EXPECT_FALSE(conector->Connected());
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("ativo") == 2; }));
    EXPECT_EQ(pcsc->Chamadas("Connect"), 2);
    ASSERT_TRUE(EsperaAte([&] { return pcsc->CartoesVivos() == 1; }));

    // A read ends with its answer and frees what it held.
    const auto r = Le(*conector, registro, kGetData);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    EXPECT_FALSE(conector->Connected());
    EXPECT_TRUE(EsperaAte([&] { return pcsc->CartoesVivos() == 0 && pcsc->ContextosVivos() == 2; }))
        << "the watcher's and Init's contexts stay";
    EXPECT_FALSE(registro.foraDoLugar);
}

TEST_F(Conector, connect_without_a_card_ends_quietly) {
    Abre();
    EXPECT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return conector->LastError() == SCARD_E_NO_SMARTCARD; }));
    EXPECT_FALSE(conector->Connected());
    RodaEventos(100ms);
    EXPECT_TRUE(registro.eventos.empty());
    EXPECT_EQ(pcsc->CartoesVivos(), 0);
    EXPECT_THROW(conector->SendToCard(kGetData), zel::Exception);
}

TEST_F(Conector, removal_drops_the_connection_before_the_event) {
    ConectaAoInserir();
    bool conectadoNoEvento = true;
    conector->OnCardRemoved = [&](QObject*) {
        registro.eventos.push_back("removido");
        conectadoNoEvento = conector->Connected();
    };
    Abre();
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));
    pcsc->RetiraCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; }));
    EXPECT_FALSE(conectadoNoEvento);
    EXPECT_TRUE(EsperaAte([&] { return pcsc->CartoesVivos() == 0; }));
    EXPECT_THROW(conector->SendToCard(kGetData), zel::Exception);
}

TEST_F(Conector, card_swapped_between_two_looks_is_removed_then_inserted) {
    Abre();
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; }));
    pcsc->TrocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 2; }));
    EXPECT_EQ(registro.eventos, (std::vector<std::string>{"inserido", "removido", "inserido"}));
}

TEST_F(Conector, transmit_gives_the_whole_answer_with_the_protocol_pci) {
    const struct {
        DWORD protocolo;
        const SCARD_IO_REQUEST* pci;
    } casos[] = {{SCARD_PROTOCOL_T0, SCARD_PCI_T0}, {SCARD_PROTOCOL_T1, SCARD_PCI_T1}};
    // The biggest extended answer: 65536 data bytes and the status word.
    std::string grande(65536, '\xA5');
    grande += std::string("\x90\x00", 2);
    pcsc->DefineResposta([&](const std::string&) { return grande; });
    pcsc->ColocaCartao(kLeitor);
    Abre();
    for (const auto& caso : casos) {
        pcsc->DefineProtocolo(caso.protocolo);
        const auto r = Le(*conector, registro, kGetData);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->answer, grande);
        EXPECT_EQ(pcsc->UltimoPci(), caso.pci);
        EXPECT_GE(pcsc->UltimoTamanhoResposta(), 65538u);
    }
}

TEST_F(Conector, transmit_retries_once_after_a_reset_or_a_swap_and_names_what_failed) {
    const std::string prefixo = "N\xE3o foi poss\xEDvel falar com o cart\xE3o no leitor Leitor Falso 00 00: ";
    const struct {
        LONG falha;
        int vezes;
        std::vector<DWORD> reconexoes;
        std::string erro; // empty: read
    } casos[] = {
        // Another application reset the shared card: take the reset.
        {SCARD_W_RESET_CARD, 1, {SCARD_LEAVE_CARD}, ""},
        // Swapped: only a reset powers the new card.
        {SCARD_E_NOT_TRANSACTED, 1, {SCARD_RESET_CARD}, ""},
        {SCARD_W_REMOVED_CARD, 1, {SCARD_RESET_CARD}, ""},
        // Once only.
        {SCARD_E_NOT_TRANSACTED, 2, {SCARD_RESET_CARD},
         prefixo + "SCardTransmit: Transaction failed. (0x80100016)"},
        {SCARD_W_RESET_CARD, 2, {SCARD_LEAVE_CARD},
         prefixo + "SCardTransmit: Card was reset. (0x80100068)"},
        // Anything else is no case for a retry.
        {SCARD_W_UNRESPONSIVE_CARD, 1, {}, prefixo + "SCardTransmit: Card is unresponsive. (0x80100066)"},
    };
    pcsc->ColocaCartao(kLeitor);
    Abre();
    try {
        conector->SendToCard(kGetData);
        ADD_FAILURE() << "no card connected, yet no error";
    } catch (const zel::Exception& e) {
        EXPECT_EQ(std::string(e.what()), prefixo + "nenhum cart\xE3o est\xE1 conectado");
    }
    std::size_t antes = 0;
    for (const auto& caso : casos) {
        pcsc->FalhaProxima("Transmit", caso.falha, caso.vezes);
        const auto r = Le(*conector, registro, kGetData);
        ASSERT_TRUE(r) << caso.falha;
        EXPECT_EQ(r->ok, caso.erro.empty()) << caso.falha;
        EXPECT_EQ(r->error, caso.erro);
        if (r->ok) {
            EXPECT_EQ(r->answer, std::string("\x90\x00", 2));
        }
        const auto todas = pcsc->Reconexoes();
        EXPECT_EQ(std::vector<DWORD>(todas.begin() + static_cast<long>(antes), todas.end()),
                  caso.reconexoes)
            << caso.falha;
        antes = todas.size();
        pcsc->FalhaProxima("Transmit", SCARD_S_SUCCESS, 0);
    }
    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));
    EXPECT_THROW(conector->SendToCard(""), zel::Exception);
}

TEST_F(Conector, a_card_that_never_answers_holds_only_its_own_read) {
    conector->OnCardActive = [&](QObject*) {
        registro.eventos.push_back("ativo");
        conector->SendToCard(kGetData);
    };
    ConectaAoInserir();
    Abre();
    pcsc->PrendeTransmissao(true);
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return pcsc->Presas() == 1; }));
    // The loop runs meanwhile; the read is given up after its time.
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("sem resposta") == 1; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - inicio,
              std::chrono::milliseconds(TPCSCConnector::ReadTimeoutMs - 500));
    EXPECT_FALSE(conector->Connected());
    EXPECT_EQ(conector->LastError(), SCARD_E_TIMEOUT);

    // A new read waits for the reader the stuck one holds, without a call
    // into pcsc-lite meanwhile...
    ASSERT_TRUE(conector->Connect());
    RodaEventos(300ms);
    EXPECT_EQ(pcsc->Chamadas("Connect"), 1);
    // ...and closing and freeing do not wait for it either.
    const auto fim = std::chrono::steady_clock::now();
    conector.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - fim, 500ms);
    EXPECT_EQ(pcsc->ChamadasNaPresa(), 0) << "a call on the stuck read's context or card";

    // The card answers at last: the read's own thread lets go of its card
    // and context, and nothing reaches the freed component.
    pcsc->PrendeTransmissao(false);
    EXPECT_TRUE(EsperaAte([&] { return pcsc->CartoesVivos() == 0 && pcsc->ContextosVivos() == 0; }));
    EXPECT_EQ(registro.Conta("resposta"), 0);
    EXPECT_EQ(pcsc->ChamadasNaPresa(), 0);
}

TEST_F(Conector, a_read_asked_for_while_a_stuck_one_holds_the_reader_starts_when_it_ends) {
    ConectaAoInserir();
    conector->OnCardActive = [&](QObject*) {
        registro.eventos.push_back("ativo");
        conector->SendToCard(kGetData);
    };
    Abre();
    pcsc->PrendeTransmissao(true);
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return pcsc->Presas() == 1; }));
    conector->Disconnect();
    ASSERT_TRUE(conector->Connect());
    RodaEventos(200ms);
    EXPECT_EQ(pcsc->Chamadas("Connect"), 1);
    pcsc->PrendeTransmissao(false);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("resposta") == 1; }));
    EXPECT_EQ(pcsc->Chamadas("Connect"), 2);
    EXPECT_EQ(registro.Conta("sem resposta"), 0);
}

TEST_F(Conector, daemon_stopped_reads_as_removal_and_the_reader_comes_back) {
    ConectaAoInserir();
    Abre();
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));

    pcsc->DefineServico(false);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; }));
    EXPECT_FALSE(conector->Connected());
    // While the daemon is away the watcher retries with pauses, never spins.
    const int antes = pcsc->Chamadas("EstablishContext") + pcsc->Chamadas("GetStatusChange");
    RodaEventos(1500ms);
    const int depois = pcsc->Chamadas("EstablishContext") + pcsc->Chamadas("GetStatusChange");
    EXPECT_LE(depois - antes, 8);
    EXPECT_TRUE(conector->IsReaderOpen());

    // Back, with the card still on the reader: reported and read again, on
    // a context of the new daemon.
    pcsc->DefineServico(true);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("conectou") == 2; }));
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("ativo") == 2; }));
    EXPECT_EQ(registro.eventos, (std::vector<std::string>{"inserido", "conectou", "ativo",
                                                          "removido", "inserido", "conectou",
                                                          "ativo"}));
    const auto r = Le(*conector, registro, kGetData);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, std::string("\x90\x00", 2));
    conector.reset();
    EXPECT_TRUE(EsperaAte([&] { return pcsc->ContextosVivos() == 0 && pcsc->CartoesVivos() == 0; }));
}

TEST_F(Conector, reader_unplugged_reads_as_removal_without_spinning) {
    // The two ways pcsc-lite tells of a reader gone: its state unknown, or
    // the wait failing at once.
    const struct {
        const char* como;
        std::function<void()> tira;
        std::function<void()> devolve;
    } casos[] = {
        {"dropped from the list", [&] { pcsc->DefineLeitores({}); },
         [&] { pcsc->DefineLeitores({kLeitor}); }},
        {"unavailable", [&] { pcsc->FalhaProxima("GetStatusChange", SCARD_E_READER_UNAVAILABLE, 1000); },
         [&] { pcsc->FalhaProxima("GetStatusChange", SCARD_E_READER_UNAVAILABLE, 0); }},
    };
    pcsc->ColocaCartao(kLeitor);
    Abre();
    for (const auto& caso : casos) {
        registro.eventos.clear();
        ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; })) << caso.como;
        caso.tira();
        ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; })) << caso.como;
        const int antes = pcsc->Chamadas("GetStatusChange") + pcsc->Chamadas("EstablishContext");
        RodaEventos(1500ms);
        const int depois = pcsc->Chamadas("GetStatusChange") + pcsc->Chamadas("EstablishContext");
        EXPECT_LE(depois - antes, 8) << caso.como;
        caso.devolve();
    }
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; }));
}

TEST_F(Conector, freeing_drops_undelivered_events_and_lets_everything_go) {
    pcsc->ColocaCartao(kLeitor);
    Abre();
    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return pcsc->CartoesVivos() == 1; }));
    registro.eventos.clear();
    // The watcher has seen the card and posted it, then waits again.
    const auto olhou = [&] { return pcsc->Chamadas("GetStatusChange") >= 2 && pcsc->Esperando() > 0; };
    for (int i = 0; i < 300 && !olhou(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(olhou());

    // The first cancel is lost, as one sent just before the watcher enters
    // its wait is in pcsc-lite: freeing still ends at once, not at the
    // wait's timeout.
    pcsc->FalhaProxima("Cancel", SCARD_S_SUCCESS);
    const auto inicio = std::chrono::steady_clock::now();
    conector.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 500ms);
    RodaEventos(200ms);
    EXPECT_TRUE(registro.eventos.empty());
    EXPECT_TRUE(EsperaAte([&] { return pcsc->ContextosVivos() == 0 && pcsc->CartoesVivos() == 0; }));
}

TEST_F(Conector, close_drops_what_the_old_watcher_posted) {
    pcsc->ColocaCartao(kLeitor);
    Abre();
    for (int i = 0; i < 300 && pcsc->Chamadas("GetStatusChange") < 2; ++i)
        QThread::msleep(10);
    conector->Close();
    EXPECT_FALSE(conector->IsReaderOpen());
    ASSERT_TRUE(conector->Open());
    // Only the new watcher's report arrives.
    ASSERT_TRUE(EsperaAte([&] { return !registro.eventos.empty(); }));
    RodaEventos(300ms);
    EXPECT_EQ(registro.eventos, std::vector<std::string>{"inserido"});
}

TEST_F(Conector, an_error_out_of_a_handler_stays_in_the_component) {
    conector->OnCardInserted = [&](QObject*) {
        registro.eventos.push_back("inserido");
        throw zel::Exception("handler failed");
    };
    Abre();
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("inserido") == 1; }));
    pcsc->RetiraCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("removido") == 1; }));
}

} // namespace

// The reader stuck in a read of an earlier prompt: the next read says the
// reader is held, not that the card did not answer, and reads again as soon
// as the stuck call returns.
TEST_F(Conector, a_reader_held_by_a_read_that_never_ended_is_told_and_reads_once_freed) {
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    conector->OnCardActive = [&](QObject*) { conector->SendToCard(kGetData); };
    ConectaAoInserir();
    Abre();
    pcsc->PrendeTransmissao(true);
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("sem resposta") == 1; }, 6s));
    EXPECT_FALSE(registro.respostas.back().readerHeld) << "the card itself may have moved away";
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1);

    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("sem resposta") == 2; }, 6s));
    EXPECT_TRUE(registro.respostas.back().readerHeld);
    EXPECT_NE(registro.respostas.back().error.find("o leitor n\xE3o respondeu"), std::string::npos)
        << registro.respostas.back().error;
    EXPECT_EQ(pcsc->Chamadas("Connect"), 1) << "the held reader was asked again";

    pcsc->PrendeTransmissao(false);
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return registro.Conta("resposta") == 1; }));
    EXPECT_EQ(registro.respostas.back().answer, std::string("\x90\x00", 2));
}

// Freed or abandoned at any step, a read is counted until its thread has let
// go of its card and context.
TEST_F(Conector, reads_are_counted_until_their_thread_has_let_everything_go) {
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    pcsc->ColocaCartao(kLeitor);
    Abre();
    pcsc->PrendeTransmissao(true);
    ASSERT_TRUE(conector->Connect());
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1) << "counted from the moment it is started";
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));
    conector->SendToCard(kGetData);
    ASSERT_TRUE(EsperaAte([&] { return pcsc->Presas() == 1; }));
    conector.reset();
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1);
    pcsc->PrendeTransmissao(false);
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    EXPECT_EQ(pcsc->ContextosVivos(), 0);
    EXPECT_EQ(pcsc->CartoesVivos(), 0);

    // Abandoned as soon as it starts: whether it got as far as its context
    // or not, nothing is left behind.
    for (int i = 0; i < 50; ++i) {
        TPCSCConnector c(nullptr, pcsc);
        ASSERT_TRUE(c.Init());
        ASSERT_TRUE(c.Connect());
        c.Disconnect();
    }
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    EXPECT_EQ(pcsc->ContextosVivos(), 0);
    EXPECT_EQ(pcsc->CartoesVivos(), 0);
}

// A child made by fork, while a read of the parent still holds the reader,
// has none of the parent's threads: its own read of the same reader works.
TEST_F(Conector, a_forked_child_reads_the_reader_a_read_of_the_parent_holds) {
    ASSERT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
    pcsc->ColocaCartao(kLeitor);
    ASSERT_TRUE(conector->Init());
    pcsc->PrendeTransmissao(true);
    ASSERT_TRUE(conector->Connect());
    ASSERT_TRUE(EsperaAte([&] { return conector->Connected(); }));
    conector->SendToCard(kGetData);
    ASSERT_TRUE(EsperaAte([&] { return pcsc->Presas() == 1; }));
    conector->Disconnect();

    GTEST_FLAG_SET(death_test_style, "fast"); // fork without exec
    EXPECT_EXIT(
        {
            // The parent's in-memory daemon is left alone: its lock is the
            // parent's stuck thread's.
            auto proprio = std::make_shared<PcscFalso>();
            proprio->DefineLeitores({kLeitor});
            proprio->ColocaCartao(kLeitor);
            TPCSCConnector c(nullptr, proprio);
            Registro r;
            r.Liga(c);
            const bool iniciou = c.Init();
            const auto lido = iniciou ? Le(c, r, kGetData, 6s) : std::nullopt;
            std::fprintf(stderr, "child: running=%d read=%s\n", TPCSCConnector::ReadsRunning(),
                         !lido ? "none" : lido->ok ? "ok" : lido->error.c_str());
            // What the parent's threads own is unreachable here: no exit
            // handler (a leak check among them) has anything to say on it.
            std::_Exit(lido && lido->ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "child: running=[01] read=ok");

    pcsc->PrendeTransmissao(false);
    EXPECT_TRUE(EsperaAte([] { return TPCSCConnector::ReadsRunning() == 0; }));
}

// From the exit on, no PC/SC call starts: the watcher's wait is cancelled and
// the watcher joined, and a read whose call returns afterwards frees nothing
// (pcsc-lite's own clean-up runs after the atexit handlers).
namespace saida {
std::shared_ptr<PcscFalso> pcsc;

void confere() {
    const char* chamadas[] = {"EstablishContext", "ReleaseContext", "GetStatusChange", "Connect",
                              "Disconnect", "Transmit", "Reconnect"};
    std::vector<int> antes;
    for (const char* c : chamadas)
        antes.push_back(pcsc->Chamadas(c));
    const int esperando = pcsc->Esperando();
    // The held transmit is counted as it returns.
    antes[5] += pcsc->Presas();
    pcsc->PrendeTransmissao(false);
    for (int i = 0; i < 500 && TPCSCConnector::ReadsRunning() != 0; ++i)
        QThread::msleep(10);
    std::string depois;
    for (std::size_t i = 0; i < antes.size(); ++i)
        if (pcsc->Chamadas(chamadas[i]) != antes[i])
            depois += std::string(" ") + chamadas[i];
    std::fprintf(stderr, "at exit: waiting=%d running=%d calls after:%s\n", esperando,
                 TPCSCConnector::ReadsRunning(), depois.empty() ? " none" : depois.c_str());
    std::_Exit(esperando == 0 && depois.empty() && TPCSCConnector::ReadsRunning() == 0 ? 0 : 1);
}
} // namespace saida

TEST(ConectorNaSaida, exit_with_the_reader_open_starts_no_pcsc_call) {
    // A process of its own, in which this handler is armed before the
    // component's and so runs after it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            saida::pcsc = std::make_shared<PcscFalso>();
            saida::pcsc->DefineLeitores({kLeitor});
            saida::pcsc->ColocaCartao(kLeitor);
            std::atexit(saida::confere);
            // Left open, as by a host that exits with the keypad up.
            auto* c = new TPCSCConnector(nullptr, saida::pcsc);
            c->OnCardActive = [c](QObject*) { c->SendToCard(kGetData); };
            c->OnCardInserted = [c](QObject*) { c->Connect(); };
            c->Init();
            c->SetReaderNum(0);
            c->Open();
            saida::pcsc->PrendeTransmissao(true);
            EsperaAte([] { return saida::pcsc->Presas() == 1 && saida::pcsc->Esperando() == 1; });
            std::exit(saida::pcsc->Presas() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "at exit: waiting=0 running=0 calls after: none");
}
