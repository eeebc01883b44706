#include "host/wbn/TPCSCConnector.h"

#include "host/dll/Trad.h"
#include "host/wbn/PcscBackend.h"
#include "host/wbn/PcscHandles_p.h"
#include "platform/core/Win1252.h"

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <pthread.h>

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
// A read asked for while an abandoned one still holds the reader looks
// again this often.
constexpr int kBusyPollMs = 50;
// How long a connected read waits for its command; the component abandons
// it well before (ReadTimeoutMs), this only bounds a read nobody ends.
constexpr auto kCommandWait = 10s;
// pcscd looks at a reader about every 400 ms: a swapped card is seen by then.
constexpr auto kSwapWait = 500ms;

bool noDaemon(LONG rv) {
    return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED;
}

std::atomic<bool> exiting{false};

// Read threads started and not yet ended, across the process.
std::atomic<int> readsRunning{0};

// A process-wide set behind its own lock, never freed: a detached read may
// end after the statics are gone. A child made by fork gets a fresh one
// built over the inherited one, which is never read: its lock may have been
// held by a thread the child does not have, and its entries name threads
// the child does not have either. No PC/SC call is made under the lock.
template <typename T>
class Registry {
public:
    template <typename Call>
    static auto With(Call&& call) {
        Slot& slot = *current();
        std::lock_guard lock(slot.mutex);
        return call(slot.items);
    }

    // In the child after fork, before anything else of the process runs.
    static void Drop() { current() = new (storage()) Slot; }

private:
    struct Slot {
        std::mutex mutex;
        std::set<T> items;
    };
    static void* storage() {
        alignas(Slot) static unsigned char bytes[sizeof(Slot)];
        return bytes;
    }
    static Slot*& current() {
        static Slot* slot = new (storage()) Slot;
        return slot;
    }
};

// Follows one reader on a thread of its own, with its own context, and
// reports each change of card presence through `report` (called on the
// watcher's thread). It never touches anything else of the component.
class Watcher {
public:
    Watcher(std::shared_ptr<PcscBackend> backend, std::string reader,
            std::function<void(bool inserted)> report)
        : backend_(std::move(backend)), reader_(std::move(reader)), report_(std::move(report)) {
        thread_ = std::thread([this] { run(); });
        Watchers::With([this](auto& all) { return all.insert(this).second; });
    }

    ~Watcher() {
        Watchers::With([this](auto& all) { return all.erase(this); });
        stop();
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // At exit: every watcher's call in progress is cancelled and its thread
    // joined before pcsc-lite's own clean-up runs.
    static void StopAll() {
        Watchers::With([](auto& all) {
            for (Watcher* w : all)
                w->stop();
            return all.size();
        });
    }

    static void DropAll() { Watchers::Drop(); }

private:
    using Watchers = Registry<Watcher*>;

    // Cancels the status wait and joins. SCardCancel is sent until the thread
    // is seen to end: one sent just before the thread entered the wait would
    // be lost. Called again, it finds the thread joined.
    void stop() {
        std::unique_lock lock(mutex_);
        stop_ = true;
        while (!finished_) {
            if (inCall_) {
                // A failed cancel is tried again on the next turn; the wait
                // also ends by itself within kStatusWaitMs.
                (void)backend_->Cancel(context_);
            }
            wake_.notify_all();
            wake_.wait_for(lock, 20ms, [this] { return finished_; });
        }
        lock.unlock();
        std::lock_guard join(joinMutex_);
        if (thread_.joinable())
            thread_.join();
    }

    // False when asked to stop during the pause.
    bool pause(std::chrono::milliseconds length) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, length, [this] { return stoppingLocked(); });
    }

    // Under mutex_. Once the process exits no PC/SC call starts here.
    bool stoppingLocked() const { return stop_ || exiting.load(); }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stoppingLocked();
    }

    bool establish(PcscContext& context) {
        if (stopping() || context.Establish() != SCARD_S_SUCCESS)
            return false;
        std::lock_guard lock(mutex_);
        context_ = context.Get();
        return !stoppingLocked();
    }

    // Released here, on the thread that used it (and not at all once the
    // process exits: see PcscContext).
    void forget(PcscContext& context) { context.Release(); }

    // Marks the status wait in progress, for stop()'s cancel; false, and no
    // wait, when asked to stop.
    bool enterCall() {
        std::lock_guard lock(mutex_);
        if (stoppingLocked())
            return false;
        inCall_ = true;
        return true;
    }

    void leaveCall() {
        std::lock_guard lock(mutex_);
        inCall_ = false;
    }

    void setPresent(bool now) {
        if (now != present_) {
            present_ = now;
            report_(now);
        }
    }

    void run() {
        PcscContext context(backend_);
        DWORD known = SCARD_STATE_UNAWARE;
        while (!stopping()) {
            if (!context.Valid()) {
                if (!establish(context)) {
                    if (!pause(kRetryPause))
                        break;
                    continue;
                }
                known = SCARD_STATE_UNAWARE;
            }
            if (!look(context, known))
                break;
        }
        forget(context);
        std::lock_guard lock(mutex_);
        finished_ = true;
        wake_.notify_all();
    }

    // One status wait and what it tells; false when asked to stop meanwhile.
    bool look(PcscContext& context, DWORD& known) {
        SCARD_READERSTATE state{};
        state.szReader = reader_.c_str();
        state.dwCurrentState = known;
        if (!enterCall())
            return false;
        const LONG rv = backend_->GetStatusChange(context.Get(), kStatusWaitMs, &state, 1);
        leaveCall();
        if (stopping())
            return false;
        if (rv == SCARD_E_TIMEOUT || rv == SCARD_E_CANCELLED)
            return true;
        if (rv != SCARD_S_SUCCESS) {
            // The daemon stopped, the reader went, or the context died: the
            // card is gone with them. Start over with a new context.
            setPresent(false);
            forget(context);
            return pause(kRetryPause);
        }
        const DWORD seen = state.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        if (seen & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_IGNORE)) {
            // Reader unplugged: wait for it to come back.
            setPresent(false);
            known = seen;
            return pause(kRetryPause);
        }
        reportCard(seen, known);
        const bool nothingNew = seen == known && !(state.dwEventState & SCARD_STATE_CHANGED);
        known = seen;
        // A wait that returns at once with nothing new must not spin.
        return !nothingNew || pause(kRetryPause);
    }

    void reportCard(DWORD seen, DWORD known) {
        const bool now = (seen & SCARD_STATE_PRESENT) != 0;
        // The upper 16 bits count the reader's card events: a card taken
        // away and another laid between two looks still shows as present.
        const bool swapped = now && present_ && known != SCARD_STATE_UNAWARE &&
                             (seen >> 16) != (known >> 16);
        if (swapped)
            setPresent(false);
        setPresent(now);
    }

    const std::shared_ptr<PcscBackend> backend_;
    const std::string reader_;
    const std::function<void(bool)> report_;
    bool present_ = false; // the watcher thread's own

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool finished_ = false;
    bool inCall_ = false; // a status wait on context_ is in progress
    SCARDCONTEXT context_ = 0;
    std::mutex joinMutex_;
    std::thread thread_;
};

// pcsc-lite frees its own lists after the atexit handlers: from here on no
// PC/SC call starts on any thread of the module, and nothing is posted.
void markExit() {
    exiting.store(true);
    Watcher::StopAll();
}

// The readers a read thread is using, process-wide.
class ReadersInUse {
public:
    static bool Take(const std::string& reader) {
        return Names::With([&](auto& names) { return names.insert(reader).second; });
    }
    static void Give(const std::string& reader) {
        Names::With([&](auto& names) { return names.erase(reader); });
    }
    static void DropAll() { Names::Drop(); }

private:
    using Names = Registry<std::string>;
};

// A child made by fork has none of the parent's threads, so nothing they
// held is held in the child. The parent's threads are never waited for (the
// prepare handler takes nothing): a fork while one of them is inside a
// pcsc-lite call is not supported.
void forgetParentThreads() {
    ReadersInUse::DropAll();
    Watcher::DropAll();
    readsRunning.store(0);
}

// What a read thread and the component share. The thread reaches the
// component only through `receiver`, under the mutex; the component clears it
// when it abandons the read or goes.
struct ReadState {
    std::mutex mutex;
    std::condition_variable wake;
    TPCSCConnector* receiver = nullptr;
    std::optional<std::string> command;

    bool abandoned() {
        std::lock_guard lock(mutex);
        return receiver == nullptr;
    }

    // False when the read was abandoned meanwhile.
    bool wait(std::chrono::milliseconds length) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, length, [this] { return receiver == nullptr; });
        return receiver != nullptr;
    }
    std::optional<std::string> waitCommand(std::chrono::milliseconds length) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, length, [this] { return receiver == nullptr || command; });
        if (!receiver)
            return std::nullopt;
        return command;
    }
    void abandon() {
        {
            std::lock_guard lock(mutex);
            receiver = nullptr;
        }
        wake.notify_all();
    }
};

const SCARD_IO_REQUEST* pciFor(DWORD protocol) {
    switch (protocol) {
    case SCARD_PROTOCOL_T0: return SCARD_PCI_T0;
    case SCARD_PROTOCOL_T1: return SCARD_PCI_T1;
    default: return SCARD_PCI_RAW;
    }
}

} // namespace

void PcscExit::Arm() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(markExit);
        pthread_atfork(nullptr, nullptr, forgetParentThreads);
    });
}

bool PcscExit::Exiting() { return exiting.load(); }

struct TPCSCConnector::Impl {
    explicit Impl(TPCSCConnector* owner, std::shared_ptr<PcscBackend> b)
        : q(owner), backend(b ? std::move(b) : PcscBackend::Default()), context(backend) {
        PcscExit::Arm();
        readTimer.setSingleShot(true);
        readTimer.setInterval(ReadTimeoutMs);
        QObject::connect(&readTimer, &QTimer::timeout, q, [this] { timedOut(); });
        startTimer.setSingleShot(true);
        startTimer.setInterval(kBusyPollMs);
        QObject::connect(&startTimer, &QTimer::timeout, q, [this] { startRead(); });
    }

    TPCSCConnector* const q;
    const std::shared_ptr<PcscBackend> backend;

    // Init's, for listing the readers; only ever used on the GUI thread.
    PcscContext context;
    std::vector<std::string> readers;
    int readerNum = -1;
    long lastError = SCARD_S_SUCCESS;

    std::unique_ptr<Watcher> watcher;
    // Bumped at every Close: an event posted by an earlier watcher is dropped.
    std::uint64_t generation = 0;

    // The outstanding read, or none; its thread holds its own reference.
    std::shared_ptr<ReadState> read;
    bool connected = false;
    bool sent = false;    // the read has its command: its answer is awaited
    bool started = false; // its thread runs: the reader was free
    QTimer readTimer;  // the read's time-out
    QTimer startTimer; // the reader is still held by an abandoned read

    // For messages, in the module's code page.
    std::string readerText() const {
        if (readerNum < 0 || readerNum >= static_cast<int>(readers.size()))
            return dll::TextoTraduzido("TPCSCConnector", "(nenhum)");
        return zel::utf8ToWin1252(readers[static_cast<std::size_t>(readerNum)]);
    }

    void stopWatching() {
        watcher.reset();
        ++generation;
    }

    // Lets the read go without waiting for it: its thread ends on its own
    // when its call returns, and frees its context and card itself.
    void abandonRead() {
        readTimer.stop();
        startTimer.stop();
        connected = false;
        sent = false;
        started = false;
        if (read)
            read->abandon();
        read.reset();
    }

    // An exception out of a handler raised from the loop stops here: the
    // event loop cannot take it.
    template <typename Call>
    void raise(const char* name, Call&& call) {
        try {
            call();
        } catch (const zel::EAbort&) {
        } catch (const std::exception& e) {
            qWarning("card reader: the %s handler failed: %s", name, e.what());
        } catch (...) {
            qWarning("card reader: the %s handler failed", name);
        }
    }

    // Called on the watcher's thread: hands the change to the GUI thread. A
    // call queued on a component that is freed before it runs is dropped by Qt.
    void post(std::uint64_t gen, bool inserted) {
        if (PcscExit::Exiting())
            return;
        QMetaObject::invokeMethod(
            q, [q = q, gen, inserted] { q->d_->deliver(gen, inserted); }, Qt::QueuedConnection);
    }

    // On the GUI thread, from the event loop.
    void deliver(std::uint64_t gen, bool inserted) {
        if (gen != generation || !watcher)
            return;
        // Before the handler looks at Connected(). A command already sent
        // still gets its answer, or its failure, within the read's time.
        if (!inserted) {
            if (sent)
                connected = false;
            else
                abandonRead();
        }
        const TNotifyEvent event = inserted ? q->OnCardInserted : q->OnCardRemoved;
        if (!event)
            return;
        // Nothing of the component is touched after the handler: it may
        // have scheduled the component's end.
        raise(inserted ? "card inserted" : "card removed", [&] { event(q); });
    }

    void startRead() {
        if (!read)
            return;
        const std::string reader = readers[static_cast<std::size_t>(readerNum)];
        if (!ReadersInUse::Take(reader)) {
            startTimer.start();
            return;
        }
        // Counted before the thread exists, so that no read is missed.
        readsRunning.fetch_add(1);
        try {
            std::thread(runRead, read, backend, reader).detach();
            started = true;
        } catch (const std::system_error& e) {
            readsRunning.fetch_sub(1);
            ReadersInUse::Give(reader);
            abandonRead();
            finish(TCardResponse{false, false, {}, unread() + ": " + e.what(), SCARD_F_INTERNAL_ERROR});
        }
    }

    void connectedUp(const std::shared_ptr<ReadState>& state) {
        if (state != read)
            return;
        connected = true;
        if (const TNotifyEvent event = q->OnCardActive)
            raise("card active", [&] { event(q); });
    }

    // A connect that failed (no card): the read ends quietly.
    void notConnected(const std::shared_ptr<ReadState>& state, LONG rv) {
        if (state != read)
            return;
        lastError = rv;
        abandonRead();
    }

    void answered(const std::shared_ptr<ReadState>& state, TCardResponse response) {
        if (state != read)
            return;
        abandonRead();
        // Told here, on the loop's thread, where the catalogue is read.
        if (!response.ok && !response.error.empty())
            response.error = dll::Formata(dll::TextoTraduzido("TPCSCConnector",
                                                              "Não foi possível falar com o cartão no leitor %1"),
                                          {readerText()}) +
                             ": " + response.error;
        finish(response);
    }

    std::string unread() const {
        return dll::Formata(dll::TextoTraduzido("TPCSCConnector", "Não foi possível ler o cartão no leitor %1"),
                            {readerText()});
    }

    void timedOut() {
        if (!read)
            return;
        const bool held = !started;
        abandonRead();
        TCardResponse response{false, true, {},
                               unread() + ": " +
                                   dll::Formata(dll::TextoTraduzido("TPCSCConnector",
                                                                    held ? "o leitor não respondeu em %1 s"
                                                                         : "nenhuma resposta em %1 s"),
                                                {std::to_string(ReadTimeoutMs / 1000)}),
                               SCARD_E_TIMEOUT};
        response.readerHeld = held;
        finish(response);
    }

    void finish(const TCardResponse& response) {
        lastError = response.result;
        if (const TResponseEvent event = q->OnCardResponse)
            raise("card response", [&] { event(q, response); });
    }

    // Hands a step of the read to the GUI thread, unless the read was
    // abandoned or the component is gone.
    static bool report(const std::shared_ptr<ReadState>& state,
                       std::function<void(Impl&, const std::shared_ptr<ReadState>&)> step) {
        std::lock_guard lock(state->mutex);
        TPCSCConnector* receiver = state->receiver;
        if (!receiver || PcscExit::Exiting())
            return false;
        QMetaObject::invokeMethod(
            receiver, [receiver, state, step = std::move(step)] { step(*receiver->d_, state); },
            Qt::QueuedConnection);
        return true;
    }

    // The read thread: its own context and card, freed here once the last
    // call has returned (the owners' destructors), never from another thread.
    static void runRead(std::shared_ptr<ReadState> state, std::shared_ptr<PcscBackend> backend,
                        std::string reader) {
        // The thread's last acts, once its card and context are let go.
        struct GiveBack {
            const std::string& reader;
            ~GiveBack() {
                ReadersInUse::Give(reader);
                readsRunning.fetch_sub(1);
            }
        } giveBack{reader};
        PcscContext context(std::move(backend));
        PcscCard card;
        const auto goOn = [&] { return !PcscExit::Exiting() && !state->abandoned(); };
        if (!goOn())
            return;
        LONG rv = context.Establish();
        if (rv == SCARD_S_SUCCESS) {
            if (!goOn())
                return;
            rv = card.Connect(context, reader, SCARD_SHARE_SHARED, kProtocols);
        }
        if (rv != SCARD_S_SUCCESS) {
            report(state, [rv](Impl& d, const auto& s) { d.notConnected(s, rv); });
            return;
        }
        if (!report(state, [](Impl& d, const auto& s) { d.connectedUp(s); }))
            return;
        const std::optional<std::string> command = state->waitCommand(kCommandWait);
        if (!command)
            return;
        TCardResponse response = transmit(card, *command, *state);
        report(state, [response](Impl& d, const auto& s) { d.answered(s, response); });
    }

    static TCardResponse failed(const char* call, LONG rv) {
        return TCardResponse{false, false, {}, std::string(call) + ": " + PcscErrorText(rv), rv};
    }

    static TCardResponse transmit(PcscCard& card, const std::string& apdu, ReadState& state) {
        std::vector<BYTE> answer(kAnswerSize);
        DWORD length = 0;
        const auto send = [&] {
            if (PcscExit::Exiting())
                return SCARD_E_CANCELLED;
            length = kAnswerSize;
            return card.Backend().Transmit(card.Get(), pciFor(card.Protocol()),
                                           reinterpret_cast<const BYTE*>(apdu.data()),
                                           static_cast<DWORD>(apdu.size()), answer.data(), &length);
        };
        LONG rv = send();
        if (rv == SCARD_W_RESET_CARD || rv == SCARD_E_NOT_TRANSACTED || rv == SCARD_W_REMOVED_CARD) {
            const std::optional<LONG> again = recover(card, rv, state);
            if (!again)
                return {}; // abandoned meanwhile: nobody reads it
            rv = *again;
            if (rv != SCARD_S_SUCCESS)
                return failed("SCardReconnect", rv);
            rv = send();
        }
        if (rv != SCARD_S_SUCCESS)
            return failed("SCardTransmit", rv);
        if (length > kAnswerSize)
            return TCardResponse{false, false, {},
                                 "SCardTransmit: an answer of " + std::to_string(length) +
                                     " bytes overruns the buffer",
                                 SCARD_E_INSUFFICIENT_BUFFER};
        return TCardResponse{true, false,
                             std::string(reinterpret_cast<const char*>(answer.data()), length), {},
                             SCARD_S_SUCCESS};
    }

    // Makes the card take the command once more after `why`: the
    // reconnect's result, nothing when the read was abandoned meanwhile.
    static std::optional<LONG> recover(PcscCard& card, LONG why, ReadState& state) {
        DWORD initialization = SCARD_LEAVE_CARD; // another application reset the shared card
        if (why != SCARD_W_RESET_CARD) {
            // Another card laid within the reader's poll time is taken for
            // the one before, still powered: once the reader has looked
            // again, only a reset powers the new card (leaving it makes no
            // driver call).
            if (!state.wait(kSwapWait))
                return std::nullopt;
            initialization = SCARD_RESET_CARD;
        }
        if (PcscExit::Exiting())
            return std::nullopt;
        return card.Reconnect(SCARD_SHARE_SHARED, kProtocols, initialization);
    }
};

TPCSCConnector::TPCSCConnector(QObject* owner, std::shared_ptr<PcscBackend> backend)
    : QObject(owner), d_(std::make_unique<Impl>(this, std::move(backend))) {}

TPCSCConnector::~TPCSCConnector() {
    try {
        d_->stopWatching();
        d_->abandonRead();
    } catch (...) {
        // A destructor that throws would end the host.
    }
}

bool TPCSCConnector::Init() {
    Close();
    d_->context.Release();
    d_->readers.clear();
    d_->readerNum = -1;

    LONG rv = d_->context.Establish();
    d_->lastError = rv;
    if (noDaemon(rv))
        return true;
    if (rv != SCARD_S_SUCCESS)
        throw zel::Exception(dll::TextoTraduzido("TPCSCConnector", "Não foi possível acessar os leitores de cartão") +
                             ": SCardEstablishContext: " + PcscErrorText(rv));

    std::vector<std::string> readers;
    rv = d_->backend->ListReaders(d_->context.Get(), &readers);
    d_->lastError = rv;
    if (rv == SCARD_E_NO_READERS_AVAILABLE || noDaemon(rv))
        return true;
    if (rv != SCARD_S_SUCCESS)
        throw zel::Exception(dll::TextoTraduzido("TPCSCConnector", "Não foi possível listar os leitores de cartão") +
                             ": SCardListReaders: " + PcscErrorText(rv));
    d_->readers = std::move(readers);
    if (!d_->readers.empty())
        d_->readerNum = 0;
    return true;
}

int TPCSCConnector::NumReaders() const { return static_cast<int>(d_->readers.size()); }

const std::vector<std::string>& TPCSCConnector::ReaderList() const { return d_->readers; }

void TPCSCConnector::SetReaderNum(int num) {
    if (num < 0 || num >= NumReaders())
        throw zel::Exception(dll::Formata(
            dll::TextoTraduzido("TPCSCConnector",
                                "Não foi possível selecionar o leitor de cartão %1: %2 leitor(es) encontrado(s)"),
            {std::to_string(num), std::to_string(NumReaders())}));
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
        throw zel::Exception(dll::Formata(dll::TextoTraduzido("TPCSCConnector",
                                                              "Não foi possível acompanhar o leitor de cartão %1"),
                                          {d_->readerText()}) +
                             ": " + e.what());
    }
    return true;
}

bool TPCSCConnector::IsReaderOpen() const { return d_->watcher != nullptr; }

void TPCSCConnector::Close() {
    if (!d_->watcher)
        return;
    d_->stopWatching();
    d_->abandonRead();
}

bool TPCSCConnector::Connect() {
    if (d_->readerNum < 0 || d_->readerNum >= NumReaders()) {
        d_->lastError = SCARD_E_UNKNOWN_READER;
        return false;
    }
    d_->abandonRead();
    d_->read = std::make_shared<ReadState>();
    d_->read->receiver = this;
    d_->readTimer.start();
    d_->startRead();
    return true;
}

void TPCSCConnector::Disconnect() { d_->abandonRead(); }

bool TPCSCConnector::Connected() const { return d_->connected; }

void TPCSCConnector::SendToCard(const std::string& apdu) {
    const auto failure = [this](const std::string& why) {
        return zel::Exception(dll::Formata(dll::TextoTraduzido("TPCSCConnector",
                                                               "Não foi possível falar com o cartão no leitor %1"),
                                           {d_->readerText()}) +
                              ": " + why);
    };
    if (!d_->connected || !d_->read)
        throw failure(dll::TextoTraduzido("TPCSCConnector", "nenhum cartão está conectado"));
    if (apdu.empty())
        throw failure(dll::TextoTraduzido("TPCSCConnector", "o comando está vazio"));
    if (d_->sent)
        throw failure(dll::TextoTraduzido("TPCSCConnector", "a leitura já tem o seu comando"));
    {
        std::lock_guard lock(d_->read->mutex);
        d_->read->command = apdu;
    }
    d_->read->wake.notify_all();
    d_->sent = true;
}

long TPCSCConnector::LastError() const { return d_->lastError; }

int TPCSCConnector::ReadsRunning() { return readsRunning.load(); }

} // namespace Pkg_Wbn00738
