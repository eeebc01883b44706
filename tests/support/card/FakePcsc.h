#pragma once
// An in-memory pcscd for the component's unit tests: readers, cards laid and
// taken away, a daemon that stops and comes back, failures on demand. It
// behaves as pcsc-lite does where the component depends on it: contexts die
// with the daemon, a status wait returns at a change, a timeout or a cancel
// (a cancel sent while nobody waits is lost, as in pcsc-lite), handles go
// stale when their card goes.

#include "host/wbn/PcscBackend.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zel::test {

class FakePcsc final : public Pkg_Wbn00738::PcscBackend {
public:
    FakePcsc();

    // The station.
    void SetService(bool up);
    void SetReaders(std::vector<std::string> readers);
    void LayCard(const std::string& reader);
    void RemoveCard(const std::string& reader);
    // Takes the card away and lays another between two looks of a watcher.
    void SwapCard(const std::string& reader);
    void SetProtocol(DWORD protocol);
    void SetAnswer(std::function<std::string(const std::string& command)> answer);
    // The next `times` calls named (as in PcscBackend: "EstablishContext",
    // ...) return rv instead of doing their work (SCARD_S_SUCCESS: seems to
    // work but does nothing, as a cancel sent while nobody waits).
    void FailNext(const std::string& call, LONG rv, int times = 1);
    // While set, a transmit waits (as one to a card that went dead does)
    // until it is cleared.
    void HoldTransmit(bool held);

    // What the component did.
    int Calls(const std::string& call) const;
    int LiveContexts() const;
    int LiveCards() const;
    int Waiting() const;
    DWORD LastAnswerLength() const;
    const SCARD_IO_REQUEST* LastPci() const;
    // Transmits waiting now.
    int HeldTransmits() const;
    // Calls made on a context or card while a transmit on it waited: in
    // pcsc-lite each of them would freeze every PC/SC call of the process.
    int CallsWhileHeld() const;
    // The initialization of each SCardReconnect, in order.
    std::vector<DWORD> Reconnections() const;

    LONG EstablishContext(SCARDCONTEXT* context) override;
    LONG ReleaseContext(SCARDCONTEXT context) override;
    LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) override;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override;
    LONG Cancel(SCARDCONTEXT context) override;
    LONG Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) override;
    LONG Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                   DWORD initialization, DWORD* activeProtocol) override;
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override;
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD* answerLength) override;

private:
    struct Reader {
        bool card = false;
        DWORD events = 0; // pcsc-lite's per-reader event counter
    };
    struct Context {
        bool cancelled = false;
        bool waiting = false;
        bool dead = false; // the daemon that made it stopped
    };
    struct Card {
        std::string reader;
        DWORD events; // the reader's counter when connected: stale when it moves
        bool dead;
        SCARDCONTEXT context = 0;
        bool held = false; // its transmit waits
    };

    // Under mutex_: counts the call and takes an injected failure.
    bool fail(const std::string& call, LONG* rv);
    LONG validContext(SCARDCONTEXT context) const;
    // Counts a call on a context or card that a waiting transmit holds.
    void noteHeld(SCARDCONTEXT context);
    void noteHeldCard(SCARDHANDLE card);
    DWORD state(const std::string& reader) const;
    void changed();

    mutable std::mutex mutex_;
    std::condition_variable change_;
    bool service_ = true;
    std::vector<std::string> order_;
    std::map<std::string, Reader> readers_;
    std::map<SCARDCONTEXT, Context> contexts_;
    std::map<SCARDHANDLE, Card> cards_;
    SCARDCONTEXT nextContext_ = 0x1000;
    SCARDHANDLE nextCard_ = 0x2000;
    DWORD protocol_ = SCARD_PROTOCOL_T1;
    std::function<std::string(const std::string&)> answer_;
    std::map<std::string, std::pair<LONG, int>> failures_;
    std::map<std::string, int> calls_;
    DWORD lastAnswerLength_ = 0;
    const SCARD_IO_REQUEST* lastPci_ = nullptr;
    bool hold_ = false;
    int heldTransmits_ = 0;
    int callsWhileHeld_ = 0;
    std::vector<DWORD> reconnections_;
};

} // namespace zel::test
