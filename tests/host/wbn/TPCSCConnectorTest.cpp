// The card reader component against an in-memory pcscd: the cases that a
// real daemon cannot be made to show on demand (a failing call, a daemon
// that stops and comes back, a cancel that is lost, a card swapped between
// two looks).

#include "host/wbn/TPCSCConnector.h"

#include "Events.h"
#include "FakePcsc.h"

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
using zel::test::EventLog;
using zel::test::FakePcsc;
using zel::test::Read;
using zel::test::RunEvents;
using zel::test::WaitUntil;

const std::string kReader = "Leitor Falso 00 00";
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);

class Connector : public ::testing::Test {
protected:
    void SetUp() override {
        pcsc->SetReaders({kReader});
        connector = std::make_unique<TPCSCConnector>(nullptr, pcsc);
        log.Attach(*connector);
    }

    void OpenReader() {
        ASSERT_TRUE(connector->Init());
        ASSERT_EQ(connector->NumReaders(), 1);
        connector->SetReaderNum(0);
        ASSERT_TRUE(connector->Open());
    }

    // Card inserted connects, as the dialog's handler does.
    void ConnectOnInsert() {
        connector->OnCardInserted = [this](QObject*) {
            log.events.push_back("inserted");
            if (connector->Connect())
                log.events.push_back("connected");
        };
    }

    std::shared_ptr<FakePcsc> pcsc = std::make_shared<FakePcsc>();
    std::unique_ptr<TPCSCConnector> connector;
    EventLog log;
};

struct NoReaders {
    const char* call;
    LONG rv;
};

class ConnectorWithoutReaders : public Connector, public ::testing::WithParamInterface<NoReaders> {};

TEST_P(ConnectorWithoutReaders, lists_none_and_stays_quiet) {
    pcsc->FailNext(GetParam().call, GetParam().rv);
    EXPECT_TRUE(connector->Init());
    EXPECT_EQ(connector->NumReaders(), 0);
    EXPECT_EQ(connector->ReaderNum(), -1);
    EXPECT_EQ(connector->LastError(), GetParam().rv);
    EXPECT_FALSE(connector->Open());
    EXPECT_FALSE(connector->IsReaderOpen());
    EXPECT_FALSE(connector->Connect());
    EXPECT_THROW(connector->SetReaderNum(0), zel::Exception);
    RunEvents(100ms);
    EXPECT_TRUE(log.events.empty());
}

INSTANTIATE_TEST_SUITE_P(connector, ConnectorWithoutReaders,
                         ::testing::Values(NoReaders{"EstablishContext", SCARD_E_NO_SERVICE},
                                           NoReaders{"EstablishContext", SCARD_E_SERVICE_STOPPED},
                                           NoReaders{"ListReaders", SCARD_E_NO_READERS_AVAILABLE},
                                           NoReaders{"ListReaders", SCARD_E_NO_SERVICE}));

TEST_F(Connector, init_failure_names_the_call_and_its_reason) {
    const struct {
        const char* call;
        LONG rv;
        const char* text;
    } cases[] = {
        {"EstablishContext", SCARD_E_NO_MEMORY,
         "N\xE3o foi poss\xEDvel acessar os leitores de cart\xE3o: SCardEstablishContext: Not enough memory. "
         "(0x80100006)"},
        {"ListReaders", SCARD_F_INTERNAL_ERROR,
         "N\xE3o foi poss\xEDvel listar os leitores de cart\xE3o: SCardListReaders: Internal error. (0x80100001)"},
    };
    for (const auto& testCase : cases) {
        pcsc->FailNext(testCase.call, testCase.rv);
        try {
            connector->Init();
            ADD_FAILURE() << testCase.call << " failing did not raise";
        } catch (const zel::Exception& e) {
            EXPECT_STREQ(e.what(), testCase.text);
        }
        EXPECT_EQ(connector->NumReaders(), 0);
    }
    // The failed Init left no context behind.
    connector.reset();
    EXPECT_EQ(pcsc->LiveContexts(), 0);
}

TEST_F(Connector, card_on_the_reader_at_open_is_reported_once_the_loop_runs) {
    pcsc->LayCard(kReader);
    OpenReader();
    // The watcher has looked and posted, but nothing is raised outside the
    // event loop.
    for (int i = 0; i < 300 && pcsc->Calls("GetStatusChange") < 2; ++i)
        QThread::msleep(10);
    EXPECT_TRUE(log.events.empty());

    ASSERT_TRUE(WaitUntil([&] { return !log.events.empty(); }));
    RunEvents(200ms);
    EXPECT_EQ(log.events, std::vector<std::string>{"inserted"});
    EXPECT_FALSE(log.outOfPlace);
}

TEST_F(Connector, connect_reads_on_a_thread_of_its_own_and_active_comes_from_the_loop) {
    ConnectOnInsert();
    OpenReader();
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("active") == 1; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"inserted", "connected", "active"}));
    EXPECT_TRUE(connector->Connected());
    EXPECT_EQ(pcsc->LiveCards(), 1);

    // Connecting again lets the first read go: its thread frees its card.
    ASSERT_TRUE(connector->Connect());
    EXPECT_FALSE(connector->Connected());
    ASSERT_TRUE(WaitUntil([&] { return log.Count("active") == 2; }));
    EXPECT_EQ(pcsc->Calls("Connect"), 2);
    ASSERT_TRUE(WaitUntil([&] { return pcsc->LiveCards() == 1; }));

    // A read ends with its answer and frees what it held.
    const auto r = Read(*connector, log, kGetData);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    EXPECT_FALSE(connector->Connected());
    EXPECT_TRUE(WaitUntil([&] { return pcsc->LiveCards() == 0 && pcsc->LiveContexts() == 2; }))
        << "the watcher's and Init's contexts stay";
    EXPECT_FALSE(log.outOfPlace);
}

TEST_F(Connector, connect_without_a_card_ends_quietly) {
    OpenReader();
    EXPECT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return connector->LastError() == SCARD_E_NO_SMARTCARD; }));
    EXPECT_FALSE(connector->Connected());
    RunEvents(100ms);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(pcsc->LiveCards(), 0);
    EXPECT_THROW(connector->SendToCard(kGetData), zel::Exception);
}

TEST_F(Connector, removal_drops_the_connection_before_the_event) {
    ConnectOnInsert();
    bool connectedAtEvent = true;
    connector->OnCardRemoved = [&](QObject*) {
        log.events.push_back("removed");
        connectedAtEvent = connector->Connected();
    };
    OpenReader();
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));
    pcsc->RemoveCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; }));
    EXPECT_FALSE(connectedAtEvent);
    EXPECT_TRUE(WaitUntil([&] { return pcsc->LiveCards() == 0; }));
    EXPECT_THROW(connector->SendToCard(kGetData), zel::Exception);
}

TEST_F(Connector, card_swapped_between_two_looks_is_removed_then_inserted) {
    OpenReader();
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; }));
    pcsc->SwapCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"inserted", "removed", "inserted"}));
}

TEST_F(Connector, transmit_gives_the_whole_answer_with_the_protocol_pci) {
    const struct {
        DWORD protocol;
        const SCARD_IO_REQUEST* pci;
    } cases[] = {{SCARD_PROTOCOL_T0, SCARD_PCI_T0}, {SCARD_PROTOCOL_T1, SCARD_PCI_T1}};
    // The biggest extended answer: 65536 data bytes and the status word.
    std::string big(65536, '\xA5');
    big += std::string("\x90\x00", 2);
    pcsc->SetAnswer([&](const std::string&) { return big; });
    pcsc->LayCard(kReader);
    OpenReader();
    for (const auto& testCase : cases) {
        pcsc->SetProtocol(testCase.protocol);
        const auto r = Read(*connector, log, kGetData);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->answer, big);
        EXPECT_EQ(pcsc->LastPci(), testCase.pci);
        EXPECT_GE(pcsc->LastAnswerLength(), 65538u);
    }
}

TEST_F(Connector, transmit_retries_once_after_a_reset_or_a_swap_and_names_what_failed) {
    const std::string prefix = "N\xE3o foi poss\xEDvel falar com o cart\xE3o no leitor Leitor Falso 00 00: ";
    const struct {
        LONG failure;
        int times;
        std::vector<DWORD> reconnections;
        std::string error; // empty: read
    } cases[] = {
        // Another application reset the shared card: take the reset.
        {SCARD_W_RESET_CARD, 1, {SCARD_LEAVE_CARD}, ""},
        // Swapped: only a reset powers the new card.
        {SCARD_E_NOT_TRANSACTED, 1, {SCARD_RESET_CARD}, ""},
        {SCARD_W_REMOVED_CARD, 1, {SCARD_RESET_CARD}, ""},
        // Once only.
        {SCARD_E_NOT_TRANSACTED, 2, {SCARD_RESET_CARD},
         prefix + "SCardTransmit: Transaction failed. (0x80100016)"},
        {SCARD_W_RESET_CARD, 2, {SCARD_LEAVE_CARD},
         prefix + "SCardTransmit: Card was reset. (0x80100068)"},
        // Anything else is no case for a retry.
        {SCARD_W_UNRESPONSIVE_CARD, 1, {}, prefix + "SCardTransmit: Card is unresponsive. (0x80100066)"},
    };
    pcsc->LayCard(kReader);
    OpenReader();
    try {
        connector->SendToCard(kGetData);
        ADD_FAILURE() << "no card connected, yet no error";
    } catch (const zel::Exception& e) {
        EXPECT_EQ(std::string(e.what()), prefix + "nenhum cart\xE3o est\xE1 conectado");
    }
    std::size_t before = 0;
    for (const auto& testCase : cases) {
        pcsc->FailNext("Transmit", testCase.failure, testCase.times);
        const auto r = Read(*connector, log, kGetData);
        ASSERT_TRUE(r) << testCase.failure;
        EXPECT_EQ(r->ok, testCase.error.empty()) << testCase.failure;
        EXPECT_EQ(r->error, testCase.error);
        if (r->ok) {
            EXPECT_EQ(r->answer, std::string("\x90\x00", 2));
        }
        const auto all = pcsc->Reconnections();
        EXPECT_EQ(std::vector<DWORD>(all.begin() + static_cast<long>(before), all.end()),
                  testCase.reconnections)
            << testCase.failure;
        before = all.size();
        pcsc->FailNext("Transmit", SCARD_S_SUCCESS, 0);
    }
    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));
    EXPECT_THROW(connector->SendToCard(""), zel::Exception);
}

TEST_F(Connector, a_card_that_never_answers_holds_only_its_own_read) {
    connector->OnCardActive = [&](QObject*) {
        log.events.push_back("active");
        connector->SendToCard(kGetData);
    };
    ConnectOnInsert();
    OpenReader();
    pcsc->HoldTransmit(true);
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return pcsc->HeldTransmits() == 1; }));
    // The loop runs meanwhile; the read is given up after its time.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("no response") == 1; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(TPCSCConnector::ReadTimeoutMs - 500));
    EXPECT_FALSE(connector->Connected());
    EXPECT_EQ(connector->LastError(), SCARD_E_TIMEOUT);

    // A new read waits for the reader the stuck one holds, without a call
    // into pcsc-lite meanwhile...
    ASSERT_TRUE(connector->Connect());
    RunEvents(300ms);
    EXPECT_EQ(pcsc->Calls("Connect"), 1);
    // ...and closing and freeing do not wait for it either.
    const auto freedAt = std::chrono::steady_clock::now();
    connector.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - freedAt, 500ms);
    EXPECT_EQ(pcsc->CallsWhileHeld(), 0) << "a call on the stuck read's context or card";

    // The card answers at last: the read's own thread lets go of its card
    // and context, and nothing reaches the freed component.
    pcsc->HoldTransmit(false);
    EXPECT_TRUE(WaitUntil([&] { return pcsc->LiveCards() == 0 && pcsc->LiveContexts() == 0; }));
    EXPECT_EQ(log.Count("response"), 0);
    EXPECT_EQ(pcsc->CallsWhileHeld(), 0);
}

TEST_F(Connector, a_read_asked_for_while_a_stuck_one_holds_the_reader_starts_when_it_ends) {
    ConnectOnInsert();
    connector->OnCardActive = [&](QObject*) {
        log.events.push_back("active");
        connector->SendToCard(kGetData);
    };
    OpenReader();
    pcsc->HoldTransmit(true);
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return pcsc->HeldTransmits() == 1; }));
    connector->Disconnect();
    ASSERT_TRUE(connector->Connect());
    RunEvents(200ms);
    EXPECT_EQ(pcsc->Calls("Connect"), 1);
    pcsc->HoldTransmit(false);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("response") == 1; }));
    EXPECT_EQ(pcsc->Calls("Connect"), 2);
    EXPECT_EQ(log.Count("no response"), 0);
}

TEST_F(Connector, daemon_stopped_reads_as_removal_and_the_reader_comes_back) {
    ConnectOnInsert();
    OpenReader();
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));

    pcsc->SetService(false);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; }));
    EXPECT_FALSE(connector->Connected());
    // While the daemon is away the watcher retries with pauses, never spins.
    const int before = pcsc->Calls("EstablishContext") + pcsc->Calls("GetStatusChange");
    RunEvents(1500ms);
    const int after = pcsc->Calls("EstablishContext") + pcsc->Calls("GetStatusChange");
    EXPECT_LE(after - before, 8);
    EXPECT_TRUE(connector->IsReaderOpen());

    // Back, with the card still on the reader: reported and read again, on
    // a context of the new daemon.
    pcsc->SetService(true);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("connected") == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("active") == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"inserted", "connected", "active",
                                                          "removed", "inserted", "connected",
                                                          "active"}));
    const auto r = Read(*connector, log, kGetData);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, std::string("\x90\x00", 2));
    connector.reset();
    EXPECT_TRUE(WaitUntil([&] { return pcsc->LiveContexts() == 0 && pcsc->LiveCards() == 0; }));
}

TEST_F(Connector, reader_unplugged_reads_as_removal_without_spinning) {
    // The two ways pcsc-lite tells of a reader gone: its state unknown, or
    // the wait failing at once.
    const struct {
        const char* how;
        std::function<void()> takeAway;
        std::function<void()> bringBack;
    } cases[] = {
        {"dropped from the list", [&] { pcsc->SetReaders({}); },
         [&] { pcsc->SetReaders({kReader}); }},
        {"unavailable", [&] { pcsc->FailNext("GetStatusChange", SCARD_E_READER_UNAVAILABLE, 1000); },
         [&] { pcsc->FailNext("GetStatusChange", SCARD_E_READER_UNAVAILABLE, 0); }},
    };
    pcsc->LayCard(kReader);
    OpenReader();
    for (const auto& testCase : cases) {
        log.events.clear();
        ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; })) << testCase.how;
        testCase.takeAway();
        ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; })) << testCase.how;
        const int before = pcsc->Calls("GetStatusChange") + pcsc->Calls("EstablishContext");
        RunEvents(1500ms);
        const int after = pcsc->Calls("GetStatusChange") + pcsc->Calls("EstablishContext");
        EXPECT_LE(after - before, 8) << testCase.how;
        testCase.bringBack();
    }
    ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; }));
}

TEST_F(Connector, freeing_drops_undelivered_events_and_lets_everything_go) {
    pcsc->LayCard(kReader);
    OpenReader();
    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return pcsc->LiveCards() == 1; }));
    log.events.clear();
    // The watcher has seen the card and posted it, then waits again.
    const auto looked = [&] { return pcsc->Calls("GetStatusChange") >= 2 && pcsc->Waiting() > 0; };
    for (int i = 0; i < 300 && !looked(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(looked());

    // The first cancel is lost, as one sent just before the watcher enters
    // its wait is in pcsc-lite: freeing still ends at once, not at the
    // wait's timeout.
    pcsc->FailNext("Cancel", SCARD_S_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    connector.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    RunEvents(200ms);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(WaitUntil([&] { return pcsc->LiveContexts() == 0 && pcsc->LiveCards() == 0; }));
}

TEST_F(Connector, close_drops_what_the_old_watcher_posted) {
    pcsc->LayCard(kReader);
    OpenReader();
    for (int i = 0; i < 300 && pcsc->Calls("GetStatusChange") < 2; ++i)
        QThread::msleep(10);
    connector->Close();
    EXPECT_FALSE(connector->IsReaderOpen());
    ASSERT_TRUE(connector->Open());
    // Only the new watcher's report arrives.
    ASSERT_TRUE(WaitUntil([&] { return !log.events.empty(); }));
    RunEvents(300ms);
    EXPECT_EQ(log.events, std::vector<std::string>{"inserted"});
}

TEST_F(Connector, an_error_out_of_a_handler_stays_in_the_component) {
    connector->OnCardInserted = [&](QObject*) {
        log.events.push_back("inserted");
        throw zel::Exception("handler failed");
    };
    OpenReader();
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; }));
    pcsc->RemoveCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; }));
}

} // namespace

// The reader stuck in a read of an earlier prompt: the next read says the
// reader is held, not that the card did not answer, and reads again as soon
// as the stuck call returns.
TEST_F(Connector, a_reader_held_by_a_read_that_never_ended_is_told_and_reads_once_freed) {
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    connector->OnCardActive = [&](QObject*) { connector->SendToCard(kGetData); };
    ConnectOnInsert();
    OpenReader();
    pcsc->HoldTransmit(true);
    pcsc->LayCard(kReader);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("no response") == 1; }, 6s));
    EXPECT_FALSE(log.responses.back().readerHeld) << "the card itself may have moved away";
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1);

    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return log.Count("no response") == 2; }, 6s));
    EXPECT_TRUE(log.responses.back().readerHeld);
    EXPECT_NE(log.responses.back().error.find("o leitor n\xE3o respondeu"), std::string::npos)
        << log.responses.back().error;
    EXPECT_EQ(pcsc->Calls("Connect"), 1) << "the held reader was asked again";

    pcsc->HoldTransmit(false);
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return log.Count("response") == 1; }));
    EXPECT_EQ(log.responses.back().answer, std::string("\x90\x00", 2));
}

// Freed or abandoned at any step, a read is counted until its thread has let
// go of its card and context.
TEST_F(Connector, reads_are_counted_until_their_thread_has_let_everything_go) {
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    pcsc->LayCard(kReader);
    OpenReader();
    pcsc->HoldTransmit(true);
    ASSERT_TRUE(connector->Connect());
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1) << "counted from the moment it is started";
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));
    connector->SendToCard(kGetData);
    ASSERT_TRUE(WaitUntil([&] { return pcsc->HeldTransmits() == 1; }));
    connector.reset();
    EXPECT_EQ(TPCSCConnector::ReadsRunning(), 1);
    pcsc->HoldTransmit(false);
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    EXPECT_EQ(pcsc->LiveContexts(), 0);
    EXPECT_EQ(pcsc->LiveCards(), 0);

    // Abandoned as soon as it starts: whether it got as far as its context
    // or not, nothing is left behind.
    for (int i = 0; i < 50; ++i) {
        TPCSCConnector c(nullptr, pcsc);
        ASSERT_TRUE(c.Init());
        ASSERT_TRUE(c.Connect());
        c.Disconnect();
    }
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    EXPECT_EQ(pcsc->LiveContexts(), 0);
    EXPECT_EQ(pcsc->LiveCards(), 0);
}

// A child made by fork, while a read of the parent still holds the reader,
// has none of the parent's threads: its own read of the same reader works.
TEST_F(Connector, a_forked_child_reads_the_reader_a_read_of_the_parent_holds) {
    ASSERT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
    pcsc->LayCard(kReader);
    ASSERT_TRUE(connector->Init());
    pcsc->HoldTransmit(true);
    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));
    connector->SendToCard(kGetData);
    ASSERT_TRUE(WaitUntil([&] { return pcsc->HeldTransmits() == 1; }));
    connector->Disconnect();

    GTEST_FLAG_SET(death_test_style, "fast"); // fork without exec
    EXPECT_EXIT(
        {
            // The parent's in-memory daemon is left alone: its lock is the
            // parent's stuck thread's.
            auto own = std::make_shared<FakePcsc>();
            own->SetReaders({kReader});
            own->LayCard(kReader);
            TPCSCConnector c(nullptr, own);
            EventLog r;
            r.Attach(c);
            const bool started = c.Init();
            const auto result = started ? Read(c, r, kGetData, 6s) : std::nullopt;
            std::fprintf(stderr, "child: running=%d read=%s\n", TPCSCConnector::ReadsRunning(),
                         !result ? "none" : result->ok ? "ok" : result->error.c_str());
            // What the parent's threads own is unreachable here: no exit
            // handler (a leak check among them) has anything to say on it.
            std::_Exit(result && result->ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "child: running=[01] read=ok");

    pcsc->HoldTransmit(false);
    EXPECT_TRUE(WaitUntil([] { return TPCSCConnector::ReadsRunning() == 0; }));
}

// From the exit on, no PC/SC call starts: the watcher's wait is cancelled and
// the watcher joined, and a read whose call returns afterwards frees nothing
// (pcsc-lite's own clean-up runs after the atexit handlers).
namespace at_exit {
std::shared_ptr<FakePcsc> pcsc;

void check() {
    const char* calls[] = {"EstablishContext", "ReleaseContext", "GetStatusChange", "Connect",
                           "Disconnect", "Transmit", "Reconnect"};
    std::vector<int> before;
    for (const char* c : calls)
        before.push_back(pcsc->Calls(c));
    const int waiting = pcsc->Waiting();
    // The held transmit is counted as it returns.
    before[5] += pcsc->HeldTransmits();
    pcsc->HoldTransmit(false);
    for (int i = 0; i < 500 && TPCSCConnector::ReadsRunning() != 0; ++i)
        QThread::msleep(10);
    std::string after;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (pcsc->Calls(calls[i]) != before[i])
            after += std::string(" ") + calls[i];
    std::fprintf(stderr, "at exit: waiting=%d running=%d calls after:%s\n", waiting,
                 TPCSCConnector::ReadsRunning(), after.empty() ? " none" : after.c_str());
    std::_Exit(waiting == 0 && after.empty() && TPCSCConnector::ReadsRunning() == 0 ? 0 : 1);
}
} // namespace at_exit

TEST(ConnectorAtExit, exit_with_the_reader_open_starts_no_pcsc_call) {
    // A process of its own, in which this handler is armed before the
    // component's and so runs after it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            at_exit::pcsc = std::make_shared<FakePcsc>();
            at_exit::pcsc->SetReaders({kReader});
            at_exit::pcsc->LayCard(kReader);
            std::atexit(at_exit::check);
            // Left open, as by a host that exits with the keypad up.
            auto* c = new TPCSCConnector(nullptr, at_exit::pcsc);
            c->OnCardActive = [c](QObject*) { c->SendToCard(kGetData); };
            c->OnCardInserted = [c](QObject*) { c->Connect(); };
            c->Init();
            c->SetReaderNum(0);
            c->Open();
            at_exit::pcsc->HoldTransmit(true);
            WaitUntil([] { return at_exit::pcsc->HeldTransmits() == 1 && at_exit::pcsc->Waiting() == 1; });
            std::exit(at_exit::pcsc->HeldTransmits() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "at exit: waiting=0 running=0 calls after: none");
}
