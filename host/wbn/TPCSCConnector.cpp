#include "host/wbn/TPCSCConnector.h"

#include "host/wbn/PcscBackend.h"
#include "platform/core/Win1252.h"

#include <QMetaObject>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace Pkg_Wbn00738 {

namespace {

using namespace std::chrono_literals;

constexpr DWORD kProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
// Room for an extended answer: 65536 data bytes and the status word.
constexpr DWORD kAnswerSize = 65536 + 2;
// The status wait is cut short now and then so that a missed wake-up costs
// a second at most; SCardCancel ends it at once when the component goes.
constexpr DWORD kStatusWaitMs = 1000;
// Pause before trying again after the daemon or the reader went away.
constexpr auto kRetryPause = 500ms;

bool noDaemon(LONG rv) {
    return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED;
}

// The context died with the daemon that made it (pcscd restarted since).
bool deadContext(LONG rv) {
    return noDaemon(rv) || rv == SCARD_E_INVALID_HANDLE;
}

// Follows one reader on a thread of its own, with its own context, and
// reports each change of card presence through `report` (called on the
// watcher's thread). It never touches anything else of the component.
class Watcher {
public:
    Watcher(std::shared_ptr<PcscBackend> backend, std::string reader,
            std::function<void(bool inserted)> report)
        : backend_(std::move(backend)), reader_(std::move(reader)), report_(std::move(report)) {
        thread_ = std::thread([this] { run(); });
    }

    // Cancels the status wait and joins. SCardCancel is sent until the thread
    // is seen to end: one sent just before the thread entered the wait would
    // be lost.
    ~Watcher() {
        std::unique_lock lock(mutex_);
        stop_ = true;
        while (!finished_) {
            if (hasContext_) {
                // A failed cancel is tried again on the next turn; the wait
                // also ends by itself within kStatusWaitMs.
                (void)backend_->Cancel(context_);
            }
            wake_.notify_all();
            wake_.wait_for(lock, 20ms, [this] { return finished_; });
        }
        lock.unlock();
        thread_.join();
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    // False when asked to stop during the pause.
    bool pause(std::chrono::milliseconds length) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, length, [this] { return stop_; });
    }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    bool establish(SCARDCONTEXT* context) {
        SCARDCONTEXT fresh = 0;
        if (backend_->EstablishContext(&fresh) != SCARD_S_SUCCESS)
            return false;
        std::lock_guard lock(mutex_);
        if (stop_) {
            (void)backend_->ReleaseContext(fresh);
            return false;
        }
        context_ = fresh;
        hasContext_ = true;
        *context = fresh;
        return true;
    }

    void release(SCARDCONTEXT context) {
        {
            // Unpublished first, so that the destructor never cancels a
            // released context.
            std::lock_guard lock(mutex_);
            hasContext_ = false;
        }
        // Nothing to do about a context the daemon no longer knows.
        (void)backend_->ReleaseContext(context);
    }

    void setPresent(bool now) {
        if (now != present_) {
            present_ = now;
            report_(now);
        }
    }

    void run() {
        SCARDCONTEXT context = 0;
        bool haveContext = false;
        DWORD known = SCARD_STATE_UNAWARE;
        while (!stopping()) {
            if (!haveContext) {
                if (!establish(&context)) {
                    if (!pause(kRetryPause))
                        break;
                    continue;
                }
                haveContext = true;
                known = SCARD_STATE_UNAWARE;
            }

            SCARD_READERSTATE state{};
            state.szReader = reader_.c_str();
            state.dwCurrentState = known;
            const LONG rv = backend_->GetStatusChange(context, kStatusWaitMs, &state, 1);
            if (rv == SCARD_E_TIMEOUT || rv == SCARD_E_CANCELLED)
                continue;
            if (rv != SCARD_S_SUCCESS) {
                // The daemon stopped, the reader went, or the context died:
                // the card is gone with them. Start over with a new context.
                setPresent(false);
                release(context);
                haveContext = false;
                if (!pause(kRetryPause))
                    break;
                continue;
            }

            const DWORD seen = state.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
            if (seen & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_IGNORE)) {
                // Reader unplugged: wait for it to come back.
                setPresent(false);
                known = seen;
                if (!pause(kRetryPause))
                    break;
                continue;
            }
            const bool now = (seen & SCARD_STATE_PRESENT) != 0;
            // The upper 16 bits count the reader's card events: a card taken
            // away and another laid between two looks still shows as present.
            const bool swapped = now && present_ && known != SCARD_STATE_UNAWARE &&
                                 (seen >> 16) != (known >> 16);
            if (swapped)
                setPresent(false);
            setPresent(now);
            if (seen == known && !(state.dwEventState & SCARD_STATE_CHANGED)) {
                // A wait that returns at once with nothing new must not spin.
                if (!pause(kRetryPause))
                    break;
            }
            known = seen;
        }
        if (haveContext)
            release(context);
        std::lock_guard lock(mutex_);
        finished_ = true;
        wake_.notify_all();
    }

    const std::shared_ptr<PcscBackend> backend_;
    const std::string reader_;
    const std::function<void(bool)> report_;
    bool present_ = false; // the watcher thread's own

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool finished_ = false;
    bool hasContext_ = false;
    SCARDCONTEXT context_ = 0;
    std::thread thread_;
};

} // namespace

struct TPCSCConnector::Impl {
    explicit Impl(TPCSCConnector* owner, std::shared_ptr<PcscBackend> b)
        : q(owner), backend(b ? std::move(b) : PcscBackend::Padrao()) {}

    TPCSCConnector* const q;
    const std::shared_ptr<PcscBackend> backend;

    SCARDCONTEXT context = 0;
    bool hasContext = false;
    std::vector<std::string> readers;
    int readerNum = -1;

    SCARDHANDLE card = 0;
    bool connected = false;
    DWORD protocol = 0;
    long lastError = SCARD_S_SUCCESS;

    std::unique_ptr<Watcher> watcher;
    // Bumped at every Close: an event posted by an earlier watcher is dropped.
    std::uint64_t generation = 0;

    // For messages, in the module's code page.
    std::string readerText() const {
        if (readerNum < 0 || readerNum >= static_cast<int>(readers.size()))
            return "(none)";
        return zel::utf8ParaWin1252(readers[static_cast<std::size_t>(readerNum)]);
    }

    void releaseContext() {
        if (!hasContext)
            return;
        hasContext = false;
        // Nothing to do about a context the daemon no longer knows.
        (void)backend->ReleaseContext(context);
    }

    // A context for the component's own calls after pcscd restarted.
    bool renewContext() {
        releaseContext();
        SCARDCONTEXT fresh = 0;
        lastError = backend->EstablishContext(&fresh);
        if (lastError != SCARD_S_SUCCESS)
            return false;
        context = fresh;
        hasContext = true;
        return true;
    }

    void dropCard() {
        if (!connected)
            return;
        connected = false;
        // The card, or the daemon, may be gone already: the handle is dropped
        // whatever the answer.
        (void)backend->Disconnect(card, SCARD_LEAVE_CARD);
        card = 0;
        protocol = 0;
    }

    void stopWatching() {
        watcher.reset();
        ++generation;
    }

    LONG connectCard(SCARDHANDLE* handle, DWORD* active) {
        const std::string& reader = readers[static_cast<std::size_t>(readerNum)];
        LONG rv = hasContext ? backend->Connect(context, reader, SCARD_SHARE_SHARED, kProtocols,
                                                handle, active)
                             : SCARD_E_INVALID_HANDLE;
        if (deadContext(rv) && renewContext())
            rv = backend->Connect(context, reader, SCARD_SHARE_SHARED, kProtocols, handle, active);
        return rv;
    }

    const SCARD_IO_REQUEST* pci() const {
        switch (protocol) {
        case SCARD_PROTOCOL_T0: return SCARD_PCI_T0;
        case SCARD_PROTOCOL_T1: return SCARD_PCI_T1;
        default: return SCARD_PCI_RAW;
        }
    }

    // Called on the watcher's thread: hands the change to the GUI thread. A
    // call queued on a component that is freed before it runs is dropped by Qt.
    void post(std::uint64_t gen, bool inserted) {
        QMetaObject::invokeMethod(
            q, [q = q, gen, inserted] { q->d_->deliver(gen, inserted); }, Qt::QueuedConnection);
    }

    // On the GUI thread, from the event loop.
    void deliver(std::uint64_t gen, bool inserted) {
        if (gen != generation || !watcher)
            return;
        if (!inserted)
            dropCard(); // before the handler looks at Connected()
        const TNotifyEvent event = inserted ? q->OnCardInserted : q->OnCardRemoved;
        if (!event)
            return;
        // Nothing of the component is touched after the handler: it may
        // have scheduled the component's end.
        try {
            event(q);
        } catch (const zel::EAbort&) {
        } catch (const std::exception& e) {
            qWarning("card reader: the %s handler failed: %s",
                     inserted ? "card inserted" : "card removed", e.what());
        } catch (...) {
            qWarning("card reader: the %s handler failed", inserted ? "card inserted" : "card removed");
        }
    }
};

TPCSCConnector::TPCSCConnector(QObject* owner, std::shared_ptr<PcscBackend> backend)
    : QObject(owner), d_(std::make_unique<Impl>(this, std::move(backend))) {}

TPCSCConnector::~TPCSCConnector() {
    try {
        d_->stopWatching();
        d_->dropCard();
        d_->releaseContext();
    } catch (...) {
        // A destructor that throws would end the host.
    }
}

bool TPCSCConnector::Init() {
    Close();
    d_->dropCard();
    d_->releaseContext();
    d_->readers.clear();
    d_->readerNum = -1;

    SCARDCONTEXT context = 0;
    LONG rv = d_->backend->EstablishContext(&context);
    d_->lastError = rv;
    if (noDaemon(rv))
        return true;
    if (rv != SCARD_S_SUCCESS)
        throw zel::Exception("cannot reach the card readers: SCardEstablishContext: " +
                             PcscErrorText(rv));
    d_->context = context;
    d_->hasContext = true;

    std::vector<std::string> readers;
    rv = d_->backend->ListReaders(context, &readers);
    d_->lastError = rv;
    if (rv == SCARD_E_NO_READERS_AVAILABLE || noDaemon(rv))
        return true;
    if (rv != SCARD_S_SUCCESS)
        throw zel::Exception("cannot list the card readers: SCardListReaders: " +
                             PcscErrorText(rv));
    d_->readers = std::move(readers);
    if (!d_->readers.empty())
        d_->readerNum = 0;
    return true;
}

int TPCSCConnector::NumReaders() const { return static_cast<int>(d_->readers.size()); }

const std::vector<std::string>& TPCSCConnector::ReaderList() const { return d_->readers; }

void TPCSCConnector::SetReaderNum(int num) {
    if (num < 0 || num >= NumReaders())
        throw zel::Exception("cannot select card reader " + std::to_string(num) + ": " +
                             std::to_string(NumReaders()) + " reader(s) found");
    if (num == d_->readerNum)
        return;
    Close();
    d_->readerNum = num;
}

int TPCSCConnector::ReaderNum() const { return d_->readerNum; }

bool TPCSCConnector::Open() {
    if (d_->watcher)
        return true;
    if (d_->readerNum < 0 || d_->readerNum >= NumReaders())
        return false;
    const std::uint64_t gen = ++d_->generation;
    Impl* impl = d_.get();
    try {
        d_->watcher = std::make_unique<Watcher>(
            d_->backend, d_->readers[static_cast<std::size_t>(d_->readerNum)],
            [impl, gen](bool inserted) { impl->post(gen, inserted); });
    } catch (const std::system_error& e) {
        throw zel::Exception("cannot watch the card reader " + d_->readerText() + ": " + e.what());
    }
    return true;
}

bool TPCSCConnector::IsReaderOpen() const { return d_->watcher != nullptr; }

void TPCSCConnector::Close() {
    if (!d_->watcher)
        return;
    d_->stopWatching();
    d_->dropCard();
}

bool TPCSCConnector::Connect() {
    if (d_->readerNum < 0 || d_->readerNum >= NumReaders()) {
        d_->lastError = SCARD_E_UNKNOWN_READER;
        return false;
    }
    DWORD active = 0;
    if (d_->connected) {
        const LONG rv = d_->backend->Reconnect(d_->card, SCARD_SHARE_SHARED, kProtocols,
                                               SCARD_LEAVE_CARD, &active);
        d_->lastError = rv;
        if (rv != SCARD_S_SUCCESS) {
            // The old handle is of no use (the card was swapped, the daemon
            // restarted): let it go and connect afresh.
            d_->dropCard();
        }
    }
    if (!d_->connected) {
        SCARDHANDLE handle = 0;
        const LONG rv = d_->connectCard(&handle, &active);
        d_->lastError = rv;
        if (rv != SCARD_S_SUCCESS)
            return false;
        d_->card = handle;
        d_->connected = true;
    }
    d_->protocol = active;
    if (const TNotifyEvent event = OnCardActive)
        event(this);
    return true;
}

void TPCSCConnector::Disconnect() { d_->dropCard(); }

bool TPCSCConnector::Connected() const { return d_->connected; }

std::string TPCSCConnector::GetResponseFromCard(const std::string& apdu) {
    const auto failure = [this](const std::string& why) {
        return zel::Exception("cannot transmit to the card on reader " + d_->readerText() + ": " +
                              why);
    };
    if (!d_->connected)
        throw failure("no card is connected");
    if (apdu.empty())
        throw failure("the command is empty");

    std::vector<BYTE> answer(kAnswerSize);
    DWORD length = kAnswerSize;
    const auto* command = reinterpret_cast<const BYTE*>(apdu.data());
    LONG rv = d_->backend->Transmit(d_->card, d_->pci(), command, apdu.size(), answer.data(),
                                    &length);
    if (rv == SCARD_W_RESET_CARD) {
        // Another application reset the card (the reader is shared): take
        // the reset and send once more.
        DWORD active = 0;
        rv = d_->backend->Reconnect(d_->card, SCARD_SHARE_SHARED, kProtocols, SCARD_LEAVE_CARD,
                                    &active);
        if (rv != SCARD_S_SUCCESS) {
            d_->lastError = rv;
            throw failure("SCardReconnect: " + PcscErrorText(rv));
        }
        d_->protocol = active;
        length = kAnswerSize;
        rv = d_->backend->Transmit(d_->card, d_->pci(), command, apdu.size(), answer.data(),
                                   &length);
    }
    d_->lastError = rv;
    if (rv != SCARD_S_SUCCESS)
        throw failure("SCardTransmit: " + PcscErrorText(rv));
    if (length > kAnswerSize)
        throw failure("SCardTransmit: an answer of " + std::to_string(length) +
                      " bytes overruns the buffer");
    return std::string(reinterpret_cast<const char*>(answer.data()), length);
}

long TPCSCConnector::LastError() const { return d_->lastError; }

} // namespace Pkg_Wbn00738
