/*
 * Plays a card to vpcd over a loopback TCP connection. Lay starts a thread in run, which connects,
 * tries again when it must and hands each socket to serve; serve reads length-prefixed messages,
 * takes those of one byte as controls and answers longer ones through Respond. Remove sets stop_
 * and writes to the eventfd wake_, which is watched by the polls in waitFor and receive, so the
 * thread leaves its waits and can be joined. What the reader sent is recorded under mutex_ for the
 * test's thread to read.
 */
#include "card/VirtualCard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace zel::test {

namespace {

using namespace std::chrono_literals;

constexpr unsigned char kCtrlPowerOff = 0;
constexpr unsigned char kCtrlPowerOn = 1;
constexpr unsigned char kCtrlReset = 2;
constexpr unsigned char kCtrlAtr = 4;
// Lengths are given because these strings hold zero bytes: without the 5, this one would end after
// \xCA.
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kSuccess("\x90\x00", 2);
const std::string kInsNotSupported("\x6D\x00", 2);

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const std::string VirtualCard::kGarbage("\x13\x37\xC0\xDE\x00\xFF\x5A", 7);

// A static inside the function is built at the first call, so other static objects may use it
// whatever the order they are initialized in.
const std::string& VirtualCard::Atr() {
    static const std::string atr = FromHex("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A");
    return atr;
}

std::string VirtualCard::FromHex(std::string_view hex) {
    std::string bytes;
    // The first digit of a pair, or -1 when none is pending. For "3B", high is 3 and then 3 * 16 +
    // 11 gives 59. Separators are skipped even inside a pair, so "3 B" gives the same byte.
    int high = -1;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        if (c == ' ' || c == ':')
            continue;
        const int d = hexDigit(c);
        if (d < 0)
            throw std::invalid_argument("not a hex digit at position " + std::to_string(i + 1) +
                                        ": '" + std::string(1, c) + "'");
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("an odd number of hex digits");
    return bytes;
}

std::string VirtualCard::ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char b : bytes) {
        // Unsigned before the shift: 0x8F must give the indexes 8 and 15, where a negative char
        // would index before the table.
        const auto u = static_cast<unsigned char>(b);
        hex.push_back(digits[u >> 4]);
        hex.push_back(digits[u & 0x0F]);
    }
    return hex;
}

VirtualCard::Options VirtualCard::WithUid(std::string_view uidHex, std::uint16_t port) {
    Options options;
    options.uid = FromHex(uidHex);
    options.port = port;
    return options;
}

// Refuses here what sendMessage could not frame: an identifier of 65533 bytes still fits with its
// two status bytes, one of 65534 does not.
VirtualCard::VirtualCard(Options options) : options_(std::move(options)) {
    // vpcd's length field has two bytes.
    if (options_.uid.size() + kSuccess.size() > 0xFFFF || options_.given.size() > 0xFFFF)
        throw std::invalid_argument("a card's answer holds at most 65535 bytes");
}

VirtualCard::~VirtualCard() {
    // The thread polls wake_, so it must be joined before the descriptor is closed.
    Remove();
    if (wake_ >= 0)
        ::close(wake_);
}

void VirtualCard::Lay() {
    // A card already laid is left as it is. This holds also after the thread has ended by itself,
    // since it stays joinable: Remove must come before the next Lay.
    if (thread_.joinable())
        return;
    if (wake_ < 0) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot make the card's eventfd");
    }
    // Cleared before the thread starts, or it would see the stop of the last Remove and end at
    // once.
    stop_ = false;
    atrAsked_ = false;
    thread_ = std::thread([this] { run(); });
}

void VirtualCard::Remove() {
    if (!thread_.joinable())
        return;
    // Set before the write, so the thread finds it when the eventfd wakes it.
    stop_ = true;
    const std::uint64_t one = 1;
    // An eventfd write only fails when its counter is full, which a counter
    // drained below never is.
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    // Drained only after the join, when nobody polls it any more. A count left behind would cut
    // short the first wait after the next Lay.
    std::uint64_t drained = 0;
    (void)!::read(wake_, &drained, sizeof drained);
}

bool VirtualCard::Connected() const { return connected_; }

// Waits for the reader to ask for the ATR, which comes later than the bare connection that
// Connected reports. The flag falls again when the connection ends.
bool VirtualCard::WaitForReader(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!atrAsked_) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<std::string> VirtualCard::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<int> VirtualCard::Controls() const {
    std::lock_guard lock(mutex_);
    return controls_;
}

int VirtualCard::Refusals() const {
    std::lock_guard lock(mutex_);
    return refusals_;
}

void VirtualCard::SwapFor(VirtualCard& other) {
    Remove();
    other.Lay();
}

std::string VirtualCard::Respond(std::string_view apdu) const {
    // Only the exact five bytes get the configured answer; a different length or parameter is
    // refused as an unsupported instruction.
    if (apdu != kGetData)
        return kInsNotSupported;
    switch (options_.answer) {
    case Answer::Identifier: return options_.uid + kSuccess;
    case Answer::Given: return options_.given;
    case Answer::Empty: return {};
    case Answer::Garbage: return kGarbage;
    // serve handles a mute card before it comes here, so this is reached only by calling Respond
    // directly. Empty, by contrast, is sent as a message of length zero.
    case Answer::Mute: return {};
    }
    return kInsNotSupported;
}

// True when the time passed undisturbed, false when the card is being taken away. The eventfd is
// not read here, so it stays readable and later waits end at once too.
bool VirtualCard::waitFor(std::chrono::milliseconds duration) {
    pollfd pfd{wake_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(duration.count()));
    return !(r > 0 || stop_);
}

void VirtualCard::run() {
    bool first = true;
    bool refused = false;
    while (!stop_) {
        // Until a first connection succeeds, attempts go on whatever comesBack says. After that, a
        // reader that hung up ends the thread unless comesBack is set, while a refusal leads to a
        // new connection in either case.
        if (!first && !refused && !options_.comesBack)
            break;
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (sock < 0) {
            if (!waitFor(100ms))
                break;
            continue;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(options_.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // vpcd not listening yet (pcscd still starting): try again.
            ::close(sock);
            if (!waitFor(100ms))
                break;
            continue;
        }
        first = false;
        atrAsked_ = false;
        connected_ = true;
        refused = serve(sock);
        connected_ = false;
        atrAsked_ = false;
        ::close(sock);
        // A refused command: lay itself again at once, still unpowered.
        if (!refused && !waitFor(100ms))
            break;
    }
}

// Answers the reader until it hangs up or the card is taken away; true when
// the card hung up itself on a command it was not powered for.
bool VirtualCard::serve(int sock) {
    powered_ = false; // a card just laid has not been powered yet
    std::string payload;
    while (!stop_) {
        unsigned char header[2];
        if (!receive(sock, header, sizeof header))
            return false;
        // High byte first: 0x00 0x05 announces five bytes.
        const std::size_t length = (std::size_t{header[0]} << 8) | header[1];
        payload.assign(length, '\0');
        if (length && !receive(sock, payload.data(), length))
            return false;
        if (length == 1) {
            const auto code = static_cast<unsigned char>(payload[0]);
            if (code == kCtrlAtr) {
                if (!sendMessage(sock, Atr()))
                    return false;
                // Set after the ATR was sent, so a test released by WaitForReader knows it went
                // out.
                atrAsked_ = true;
                continue;
            }
            if (code == kCtrlPowerOn || code == kCtrlReset)
                powered_ = true;
            else if (code == kCtrlPowerOff)
                powered_ = false;
            std::lock_guard lock(mutex_);
            // Codes other than the ATR request are recorded, even those that leave powered_
            // unchanged.
            controls_.push_back(code);
            continue; // power off, power on and reset need no answer
        }
        if (length == 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the power check, so Commands also lists the refused ones.
            commands_.push_back(payload);
            if (options_.needsPower && !powered_) {
                ++refusals_;
                return true;
            }
        }
        if (options_.answer == Answer::Mute) {
            // Keeps the connection open without a word until Remove wakes it. The socket is not
            // watched meanwhile, so a reader that hangs up goes unnoticed.
            waitFor(std::chrono::hours(24));
            return false;
        }
        if (options_.delay.count() > 0 && !waitFor(options_.delay))
            return false;
        if (!sendMessage(sock, Respond(payload)))
            return false;
    }
    return false;
}

// Fills the whole buffer or returns false: TCP may deliver a message in pieces, so p and length
// move on after each one.
bool VirtualCard::receive(int sock, void* buffer, std::size_t length) {
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
        pollfd pfds[2] = {{sock, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(pfds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Looked at before the socket, so taking the card away wins over data already waiting.
        if (pfds[1].revents || stop_)
            return false;
        const ssize_t n = ::recv(sock, p, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the reader hung up
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool VirtualCard::sendMessage(int sock, std::string_view payload) {
    std::string message;
    // High byte first, as serve reads it: 300 bytes give 0x01 0x2C.
    message.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
    message.push_back(static_cast<char>(payload.size() & 0xFF));
    message.append(payload);
    std::size_t sent = 0;
    while (sent < message.size()) {
        // send may take only part of the message, hence the loop. MSG_NOSIGNAL makes a closed
        // connection an error here instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(sock, message.data() + sent, message.size() - sent,
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace zel::test
