#pragma once
// A contactless card for the tests, laid on the virtual reader of pcscd's
// vpcd driver (vsmartcard-vpcd). It speaks vpcd's protocol on a thread of
// its own: a TCP connection to 127.0.0.1 on vpcd's port (35963 for the first
// slot of /etc/reader.conf.d/vpcd), each message either way a two-byte
// big-endian length and a payload. A one-byte payload from the reader is a
// control code (0 power off, 1 power on, 2 reset, 4 send the ATR, the only
// one answered); a longer one is an APDU, answered with the response bytes.
//
// Laying the card is connecting (tried again every 100 ms until vpcd
// listens); taking it away is closing the socket. pcscd notices either on
// its next presence poll (vpcd asks the ATR about every 400 ms).
//
// Answers: FF CA 00 00 00 (GET DATA, the identifier) gets the identifier and
// 90 00, any other APDU 6D 00. Instead of the identifier the card can give a
// fixed answer, an empty one, or garbage (VirtualCard::kGarbage, no status
// word), or never answer at all: it then holds the command until it is taken
// away, as a card that went dead in the field keeps the reader waiting.
//
// Like a real card it takes commands only once the reader has powered it on
// or reset it (control code 1 or 2; 0 powers it off). A card laid on the
// reader within pcscd's poll time after another is taken for the one before,
// still powered, and gets a command without having been powered: it refuses
// it by hanging up (vpcd then fails the transmit, as a real reader fails one
// to a card that does not answer) and lays itself again at once, still
// unpowered, so that only a reset brings it to answer. Mind what vpcd (Debian's 3.3) makes of an empty answer: the
// transmit has been seen to return it after some 7 seconds, and also to block
// until the card is taken away; pcscd then reports the card removed and vpcd
// no longer talks to it until it is laid again. Tests that answer nothing
// take the card away themselves.
//
// Use in a test (pcscd and vpcd already up, see scripts/lib/pcscd.sh):
//
//     zel::test::VirtualCard card(zel::test::VirtualCard::WithUid("04A1B2C3D4E5F6"));
//     card.Lay();                           // returns at once
//     ASSERT_TRUE(card.WaitForReader(5s));  // vpcd has asked for the ATR
//     ...                                   // the reader reports the card
//     card.Remove();                        // or let the destructor do it
//
// The program cartao_virtual wraps this class for scripts and end-to-end
// tests. Only one card can lie on a vpcd slot: tests that use one take the
// CTest resource lock "vpcd".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zel::test {

class VirtualCard {
public:
    enum class Answer {
        Identifier, // the identifier and 90 00
        Given,      // Options::given, byte for byte
        Empty,      // nothing
        Garbage,    // kGarbage
        Mute,       // never: the command is held until the card is taken away
    };

    struct Options {
        std::string uid; // the identifier's bytes
        std::uint16_t port = 35963;
        Answer answer = Answer::Identifier;
        std::string given;
        // Waited before each APDU's answer (not the ATR's: vpcd would take
        // a slow ATR for a card gone).
        std::chrono::milliseconds delay{0};
        // Comes back (connects again) when the reader dropped it, as when
        // pcscd is restarted; off, the card stays away.
        bool comesBack = true;
        // Refuses commands until powered on or reset, as a real card does.
        bool needsPower = true;
    };

    // Bytes that are no answer a card gives: no status word at the end.
    static const std::string kGarbage;
    // A contactless storage card's ATR as a PC/SC reader builds it (T=0 and
    // T=1 offered, with its check byte).
    static const std::string& Atr();

    // Hex text to bytes: pairs of hex digits, spaces and colons ignored.
    // Throws std::invalid_argument with what is wrong.
    static std::string FromHex(std::string_view hex);
    static std::string ToHex(std::string_view bytes);
    static Options WithUid(std::string_view uidHex, std::uint16_t port = 35963);

    // Throws std::invalid_argument for an answer vpcd cannot carry.
    explicit VirtualCard(Options options);
    ~VirtualCard(); // takes the card away
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Lays the card: starts connecting to vpcd, returns at once. Laying a
    // card that lies does nothing. Throws std::system_error when the thread
    // or its wake-up channel cannot be made.
    void Lay();
    // Takes the card away: closes the socket, joins. Safe to call twice.
    void Remove();

    // True while connected to vpcd.
    bool Connected() const;
    // Waits until vpcd asked this card for its ATR since it was laid (or
    // came back): the reader then reports it present.
    bool WaitForReader(std::chrono::milliseconds limit) const;
    // The APDUs received so far, in order.
    std::vector<std::string> Commands() const;
    // The control codes received so far, in order (the ATR's 4 left out).
    std::vector<int> Controls() const;
    // APDUs refused because the card had not been powered.
    int Refusals() const;

    // Takes this card away and lays `other` at once, well within pcscd's
    // presence poll: the reader takes the new card for this one.
    void SwapFor(VirtualCard& other);

    // The answer to one APDU, as the card gives it.
    std::string Respond(std::string_view apdu) const;

private:
    void run();
    bool serve(int sock);
    bool receive(int sock, void* buffer, std::size_t length);
    bool sendMessage(int sock, std::string_view payload);
    // False when woken to stop.
    bool waitFor(std::chrono::milliseconds duration);

    const Options options_;
    int wake_ = -1; // eventfd that ends the thread's waits
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> atrAsked_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<int> controls_;
    int refusals_ = 0;
    bool powered_ = false; // the card's thread's own
};

} // namespace zel::test
