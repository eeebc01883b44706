// The virtual card against a stand-in for vpcd's side of the socket: what it
// answers, in vpcd's framing, and how it comes and goes.

#include "card/VirtualCard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>

namespace {

using namespace std::chrono_literals;
using zel::test::VirtualCard;

// The explicit length keeps the three zero bytes: built from the literal alone, the string would
// end after FF CA.
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kUid("\x04\xA1\xB2\xC3\xD4\xE5\xF6", 7);

// vpcd's end: listens on a free loopback port, frames as vpcd does.
class FakeVpcd {
public:
    // The address is zeroed and its port left at 0, so the kernel picks a free one; getsockname
    // then reads back which. Tests can thus run beside each other, or beside a real vpcd, without
    // sharing a port.
    FakeVpcd() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback");
        port_ = ntohs(address.sin_port);
    }
    ~FakeVpcd() {
        CloseClient();
        CloseListener();
    }

    std::uint16_t Port() const { return port_; }

    // Setting the descriptor to -1 makes a second call harmless, so a test may close early and the
    // destructor still run.
    void CloseListener() {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }

    // Accepts the card and powers it on, as vpcd does when pcscd sees it laid.
    bool AcceptPowered() {
        if (!Accept())
            return false;
        Send(std::string(1, '\x01'));
        return true;
    }

    // Waits with poll first, so that a card that never connects fails the test instead of hanging
    // it in accept. The new descriptor overwrites client_: call CloseClient before accepting
    // again.
    bool Accept(std::chrono::milliseconds limit = 3s) {
        pollfd pfd{listener_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(limit.count())) != 1)
            return false;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

    void CloseClient() {
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
    }

    void Send(const std::string& payload) {
        std::string m;
        // High byte first: a payload of 1000 bytes (0x03E8) is preceded by 03 E8. Two bytes carry
        // at most 65535.
        m.push_back(static_cast<char>(payload.size() >> 8));
        m.push_back(static_cast<char>(payload.size() & 0xFF));
        m += payload;
        // MSG_NOSIGNAL turns a send to a card that hung up into a failed assertion; without it
        // SIGPIPE would end the whole test program. ASSERT_EQ returns from this function only,
        // which therefore has to be void.
        ASSERT_EQ(::send(client_, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    }

    // One framed answer; nothing when none came or the card hung up.
    std::optional<std::string> Receive(std::chrono::milliseconds limit = 2s) {
        unsigned char header[2];
        if (!readExactly(header, 2, limit))
            return std::nullopt;
        // A length of 0 gives a present but empty string, not nullopt, so a card that answers
        // nothing can be told from one that does not answer.
        std::string payload((std::size_t{header[0]} << 8) | header[1], '\0');
        if (!payload.empty() && !readExactly(payload.data(), payload.size(), limit))
            return std::nullopt;
        return payload;
    }

    // True when the card closed its end.
    bool Closed(std::chrono::milliseconds limit = 2s) {
        // Only an orderly end of the stream (recv gives 0) counts. A byte still waiting is
        // consumed and makes this false, so read the expected answers first.
        char c;
        pollfd pfd{client_, POLLIN, 0};
        return ::poll(&pfd, 1, static_cast<int>(limit.count())) == 1 &&
               ::recv(client_, &c, 1, 0) == 0;
    }

private:
    bool readExactly(void* target, std::size_t length, std::chrono::milliseconds limit) {
        auto* p = static_cast<char*>(target);
        // TCP may deliver a message in pieces, so this reads on until length is reached. The limit
        // starts anew for each piece; it does not bound the whole message.
        while (length) {
            pollfd pfd{client_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(limit.count())) != 1)
                return false;
            const ssize_t n = ::recv(client_, p, length, 0);
            if (n <= 0)
                return false;
            p += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

// The remaining options keep their defaults: no delay, comes back when dropped, needs power. A
// test that sends commands therefore has to power the card first, or expect a refusal.
VirtualCard::Options CardOptions(std::uint16_t port, VirtualCard::Answer answer,
                                 std::string given = {}) {
    VirtualCard::Options o;
    o.uid = kUid;
    o.port = port;
    o.answer = answer;
    o.given = std::move(given);
    return o;
}

TEST(virtual_card, answers_the_atr_get_data_and_nothing_else_in_vpcd_framing) {
    FakeVpcd vpcd;
    VirtualCard card(CardOptions(vpcd.Port(), VirtualCard::Answer::Identifier));
    card.Lay();
    ASSERT_TRUE(vpcd.Accept());

    // Power on, reset and power off need no answer: the next answer is the
    // ATR's, so the framing stays in step.
    for (const char control : {'\x00', '\x02', '\x01'})
        vpcd.Send(std::string(1, control));
    // The codes above end with 1 on purpose: had 0 come last, the card would be unpowered and
    // refuse the GET DATA below.
    vpcd.Send(std::string(1, '\x04'));
    EXPECT_EQ(vpcd.Receive(), VirtualCard::Atr());
    EXPECT_TRUE(card.WaitForReader(1s));

    vpcd.Send(kGetData);
    EXPECT_EQ(vpcd.Receive(), kUid + std::string("\x90\x00", 2));
    vpcd.Send(std::string("\x00\xA4\x04\x00", 4));
    EXPECT_EQ(vpcd.Receive(), std::string("\x6D\x00", 2));
    // Differs from GET DATA only in its third byte, so a card that matched just FF CA would fail
    // here.
    vpcd.Send(std::string("\xFF\xCA\x01\x00\x00", 5));
    EXPECT_EQ(vpcd.Receive(), std::string("\x6D\x00", 2));
    EXPECT_EQ(card.Commands().size(), 3u);
    EXPECT_EQ(card.Controls(), (std::vector<int>{0, 2, 1}));

    card.Remove();
    EXPECT_TRUE(vpcd.Closed());
}

TEST(virtual_card, atr_is_well_formed) {
    const std::string& atr = VirtualCard::Atr();
    ASSERT_GE(atr.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(atr[0]), 0x3B);
    // The check byte makes the XOR of T0 to TCK zero.
    unsigned char x = 0;
    // Starts at 1 because the first byte, 3B, is not covered by the check byte.
    for (std::size_t i = 1; i < atr.size(); ++i)
        x ^= static_cast<unsigned char>(atr[i]);
    EXPECT_EQ(x, 0);
    // 15 historical bytes, TD1 and TD2 after T0.
    EXPECT_EQ(atr.size(), 1u + 1u + 2u + 15u + 1u);
}

TEST(virtual_card, answers_given_empty_or_garbage) {
    // 1000 is 0x03E8: both length bytes are non-zero and differ, so a lost or swapped one shows
    // up.
    const std::string longAnswer(1000, '\x5A');
    const struct {
        VirtualCard::Answer answer;
        std::string given;
        std::string expected;
    } cases[] = {
        {VirtualCard::Answer::Given, longAnswer, longAnswer},
        {VirtualCard::Answer::Empty, {}, {}},
        {VirtualCard::Answer::Garbage, {}, VirtualCard::kGarbage},
    };
    // Each case gets its own listener and card. The card, declared last, is destroyed first, while
    // its reader still exists.
    for (const auto& testCase : cases) {
        FakeVpcd vpcd;
        VirtualCard card(CardOptions(vpcd.Port(), testCase.answer, testCase.given));
        card.Lay();
        ASSERT_TRUE(vpcd.AcceptPowered());
        vpcd.Send(kGetData);
        EXPECT_EQ(vpcd.Receive(), testCase.expected);
        // Other commands stay refused whatever GET DATA gives.
        vpcd.Send(std::string("\x00\xB0\x00\x00\x10", 5));
        EXPECT_EQ(vpcd.Receive(), std::string("\x6D\x00", 2));
    }
}

TEST(virtual_card, waits_for_vpcd_and_comes_back_after_being_dropped) {
    // Nobody listens yet: the card keeps trying.
    std::uint16_t port;
    {
        // Borrowed only to learn a free port; the end of the block closes the listener, so
        // connections to it are refused.
        FakeVpcd spare;
        port = spare.Port();
    }
    VirtualCard card(CardOptions(port, VirtualCard::Answer::Identifier));
    card.Lay();
    // Long enough for several attempts, which come 100 ms apart.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(card.Connected());

    // A listener on that port now (the port was just freed: take it again).
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Built by hand because FakeVpcd cannot be told which port to take.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The first round shows that the card kept trying until someone listened, the second that it
    // returns after being dropped.
    for (int round = 0; round < 2; ++round) {
        pollfd pfd{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&pfd, 1, 3000), 1) << "the card did not connect, time " << round + 1;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(client, 0);
        ::close(client); // the reader drops it: it comes back
    }
    ::close(listener);
}

TEST(virtual_card, once_dropped_stays_away_when_told) {
    FakeVpcd vpcd;
    auto options = CardOptions(vpcd.Port(), VirtualCard::Answer::Identifier);
    options.comesBack = false;
    VirtualCard card(options);
    card.Lay();
    ASSERT_TRUE(vpcd.Accept());
    vpcd.CloseClient();
    // Spans several 100 ms retry periods, so a card that still tried would be caught.
    EXPECT_FALSE(vpcd.Accept(500ms));
}

TEST(virtual_card, delay_holds_the_answer_back) {
    FakeVpcd vpcd;
    auto options = CardOptions(vpcd.Port(), VirtualCard::Answer::Identifier);
    options.delay = 300ms;
    VirtualCard card(options);
    card.Lay();
    ASSERT_TRUE(vpcd.AcceptPowered());
    // Taken before the send, so the measured time cannot come out shorter than the card's delay.
    const auto start = std::chrono::steady_clock::now();
    vpcd.Send(kGetData);
    EXPECT_EQ(vpcd.Receive(), kUid + std::string("\x90\x00", 2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // Taking it away does not wait for a pending delay.
    vpcd.Send(kGetData);
    const auto removedAt = std::chrono::steady_clock::now();
    card.Remove();
    // The bound lies below the 300 ms delay: a Remove that sat the delay out would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - removedAt, 250ms);
}

TEST(virtual_card, refuses_commands_until_powered_and_lays_itself_again_unpowered) {
    FakeVpcd vpcd;
    auto options = CardOptions(vpcd.Port(), VirtualCard::Answer::Identifier);
    options.comesBack = false; // a refusal is no drop: it comes back all the same
    VirtualCard card(options);
    card.Lay();
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(vpcd.Accept()) << "time " << round;
        vpcd.Send(kGetData);
        EXPECT_TRUE(vpcd.Closed()) << "time " << round;
        // Read right after the hang-up, so the card has to count a refusal before it closes the
        // socket.
        EXPECT_EQ(card.Refusals(), round);
        vpcd.CloseClient();
    }
    // A reset powers it: the next command is answered.
    ASSERT_TRUE(vpcd.Accept(500ms));
    // No answer to wait for: the stream keeps its order, so the reset arrives before the command.
    vpcd.Send(std::string(1, '\x02'));
    vpcd.Send(kGetData);
    EXPECT_EQ(vpcd.Receive(), kUid + std::string("\x90\x00", 2));
    // Powered off, it refuses again.
    vpcd.Send(std::string(1, '\x00'));
    vpcd.Send(kGetData);
    EXPECT_TRUE(vpcd.Closed());
    // Two refusals from the loop and this one; the command answered after the reset adds none.
    EXPECT_EQ(card.Refusals(), 3);
}

TEST(virtual_card, mute_card_holds_the_command_until_taken_away) {
    FakeVpcd vpcd;
    VirtualCard card(CardOptions(vpcd.Port(), VirtualCard::Answer::Mute));
    card.Lay();
    ASSERT_TRUE(vpcd.AcceptPowered());
    vpcd.Send(kGetData);
    EXPECT_EQ(vpcd.Receive(500ms), std::nullopt);
    const auto removedAt = std::chrono::steady_clock::now();
    card.Remove();
    EXPECT_LT(std::chrono::steady_clock::now() - removedAt, 250ms);
    EXPECT_TRUE(vpcd.Closed());
    // The command is recorded although it was never answered, and the list outlives Remove.
    EXPECT_EQ(card.Commands().size(), 1u);
}

TEST(virtual_card, hex_text) {
    EXPECT_EQ(VirtualCard::FromHex("04a1B2"), std::string("\x04\xA1\xB2", 3));
    EXPECT_EQ(VirtualCard::FromHex("04:A1 B2"), std::string("\x04\xA1\xB2", 3));
    EXPECT_EQ(VirtualCard::FromHex(""), "");
    EXPECT_EQ(VirtualCard::ToHex(kUid), "04A1B2C3D4E5F6");
    // In turn: a lone digit, an odd count, a letter beyond F, and a separator other than space or
    // colon.
    for (const char* bad : {"0", "04A", "0G", "04-A1"})
        EXPECT_THROW(VirtualCard::FromHex(bad), std::invalid_argument) << bad;
    VirtualCard::Options big;
    big.answer = VirtualCard::Answer::Given;
    // One byte more than the two-byte length can express (65535). The constructor itself refuses
    // it, before any Lay.
    big.given.assign(65536, 'x');
    EXPECT_THROW(VirtualCard card(big), std::invalid_argument);
}

} // namespace
