// The card reader component through libpcsclite and a real pcscd, with
// vpcd's virtual reader and the virtual card. pcscd is started by the test
// set-up (scripts/lib/pcscd.sh, which exports ZEL_TEST_PCSCD=1); without it
// these tests fail, so that a green run means the card path was tried.

#include "host/wbn/TPCSCConnector.h"

#include "Events.h"
#include "card/VirtualCard.h"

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
using zel::test::EventLog;
using zel::test::RunEvents;
using zel::test::VirtualCard;
using zel::test::WaitUntil;

// vpcd's first slot, the one on port 35963.
const std::string kReader = "Virtual PCD 00 00";
const std::string kUidHex = "04A1B2C3D4E5F6";
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kSuccess("\x90\x00", 2);

// Whether pcscd shows a card on the reader, asked straight of libpcsclite.
bool CardOnReader(bool present, std::chrono::milliseconds limit = 5s) {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        SCARD_READERSTATE state{};
        state.szReader = kReader.c_str();
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        if (SCardGetStatusChange(context, 0, &state, 1) == SCARD_S_SUCCESS)
            seen = ((state.dwEventState & SCARD_STATE_PRESENT) != 0) == present;
        if (!seen)
            std::this_thread::sleep_for(50ms);
    }
    SCardReleaseContext(context);
    return seen;
}

class VirtualReader : public ::testing::Test {
protected:
    void SetUp() override {
        const char* rig = std::getenv("ZEL_TEST_PCSCD");
        withRig = rig && std::string(rig) == "1";
        ASSERT_TRUE(withRig)
            << "ZEL_TEST_PCSCD is not set: these tests need pcscd with vpcd's virtual reader, "
               "started by the test command (scripts/lib/pcscd.sh, pcscd_inicia)";
        ASSERT_TRUE(CardOnReader(false)) << "a card is left on " << kReader;
        connector = std::make_unique<TPCSCConnector>(nullptr);
        log.Attach(*connector);
        ASSERT_TRUE(connector->Init());
        const auto& readers = connector->ReaderList();
        const auto it = std::find(readers.begin(), readers.end(), kReader);
        ASSERT_NE(it, readers.end()) << "pcscd does not list " << kReader;
        connector->SetReaderNum(static_cast<int>(it - readers.begin()));
    }

    void TearDown() override {
        connector.reset();
        card.reset();
        // The next test starts with the reader empty.
        if (withRig) {
            EXPECT_TRUE(CardOnReader(false));
        }
    }

    void LayCard(VirtualCard::Options options = VirtualCard::WithUid(kUidHex)) {
        card = std::make_unique<VirtualCard>(std::move(options));
        card->Lay();
        ASSERT_TRUE(card->WaitForReader(5s)) << "vpcd never asked the card for its ATR";
    }

    // Card inserted connects, as the dialog's handler does.
    void ConnectOnInsert() {
        connector->OnCardInserted = [this](QObject*) {
            log.events.push_back("inserted");
            if (connector->Connect())
                log.events.push_back("connected");
        };
    }

    bool withRig = false;
    std::unique_ptr<VirtualCard> card;
    std::unique_ptr<TPCSCConnector> connector;
    EventLog log;
};

TEST_F(VirtualReader, init_lists_the_virtual_reader) {
    EXPECT_EQ(connector->NumReaders(), static_cast<int>(connector->ReaderList().size()));
    EXPECT_GE(connector->NumReaders(), 1);
    EXPECT_FALSE(connector->IsReaderOpen());
    EXPECT_FALSE(connector->Connected());
}

TEST_F(VirtualReader, card_read_from_laying_to_taking_away) {
    ConnectOnInsert();
    bool connectedAtRemoval = true;
    connector->OnCardRemoved = [&](QObject*) {
        log.events.push_back("removed");
        connectedAtRemoval = connector->Connected();
    };
    ASSERT_TRUE(connector->Open());
    RunEvents(500ms);
    EXPECT_TRUE(log.events.empty()) << "an event with no card on the reader";

    LayCard();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("active") == 1; }));
    // Card active comes from the loop once the read thread has connected.
    EXPECT_EQ(log.events, (std::vector<std::string>{"inserted", "connected", "active"}));
    EXPECT_FALSE(log.outOfPlace);
    EXPECT_TRUE(connector->Connected());

    auto r = Read(*connector, log, kGetData);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, VirtualCard::FromHex(kUidHex) + kSuccess);
    // Each read connects afresh and ends with its answer.
    EXPECT_FALSE(connector->Connected());
    r = Read(*connector, log, std::string("\x00\xA4\x04\x00", 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->answer, std::string("\x6D\x00", 2));
    const auto commands = card->Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), kGetData);

    ASSERT_TRUE(connector->Connect());
    ASSERT_TRUE(WaitUntil([&] { return connector->Connected(); }));
    card->Remove();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; }));
    EXPECT_FALSE(connectedAtRemoval);
    EXPECT_FALSE(connector->Connected());
    EXPECT_TRUE(connector->IsReaderOpen());
    EXPECT_THROW(connector->SendToCard(kGetData), zel::Exception);
}

TEST_F(VirtualReader, card_on_the_reader_before_open_is_reported_once_the_loop_runs) {
    LayCard();
    ASSERT_TRUE(CardOnReader(true));
    ASSERT_TRUE(connector->Open());
    QThread::msleep(300);
    EXPECT_TRUE(log.events.empty()) << "an event raised outside the event loop";
    ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; }));
    RunEvents(1s);
    EXPECT_EQ(log.events, std::vector<std::string>{"inserted"});
    EXPECT_FALSE(log.outOfPlace);
}

TEST_F(VirtualReader, no_event_after_the_component_is_freed) {
    LayCard();
    ASSERT_TRUE(CardOnReader(true));
    ASSERT_TRUE(connector->Open());
    // The watcher sees the card and posts it; the component goes before the
    // loop delivers it, and the card's removal comes after.
    QThread::msleep(500);
    // Freeing cancels and joins the watcher: the GUI thread waits that long.
    const auto start = std::chrono::steady_clock::now();
    connector.reset();
    const auto freeingTook = std::chrono::steady_clock::now() - start;
    std::cout << "freeing an open component took "
              << std::chrono::duration<double, std::milli>(freeingTook).count() << " ms" << std::endl;
    EXPECT_LT(freeingTook, 500ms);
    RunEvents(300ms);
    card->Remove();
    RunEvents(800ms);
    EXPECT_TRUE(log.events.empty());

    // What it held is let go: another component reads the reader at once.
    TPCSCConnector other(nullptr);
    ASSERT_TRUE(other.Init());
    EXPECT_GE(other.NumReaders(), 1);
}

TEST_F(VirtualReader, answers_reach_the_component_whole) {
    std::string longAnswer(600, '\xAB');
    longAnswer += kSuccess;
    const struct {
        VirtualCard::Answer answer;
        std::string given;
        std::string expected;
    } cases[] = {
        {VirtualCard::Answer::Given, longAnswer, longAnswer},
        {VirtualCard::Answer::Garbage, {}, VirtualCard::kGarbage},
    };
    ASSERT_TRUE(connector->Open());
    for (const auto& testCase : cases) {
        auto options = VirtualCard::WithUid(kUidHex);
        options.answer = testCase.answer;
        options.given = testCase.given;
        LayCard(options);
        ASSERT_TRUE(WaitUntil([&] { return log.Count("inserted") == 1; }));
        const auto r = Read(*connector, log, kGetData);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->answer, testCase.expected);
        card->Remove();
        ASSERT_TRUE(WaitUntil([&] { return log.Count("removed") == 1; }));
        log.events.clear();
    }
}

} // namespace
