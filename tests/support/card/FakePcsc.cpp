/*
 * Keeps a smart card service in maps and answers PC/SC calls from them. The setters change the
 * station under mutex_ and wake change_ where a sleeper may care; the calls take the same mutex,
 * are counted and may take an injected failure in fail(), and only then look at the service, the
 * handles and the reader. A reader's event counter moves when a card comes or goes, and a
 * connection remembers the value it saw, which is how Transmit tells that its card went.
 * GetStatusChange and a held Transmit sleep on change_, which gives up the mutex, so other threads
 * can go on calling.
 */
#include "FakePcsc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zel::test {

FakePcsc::FakePcsc() {
    // The length is given because the second byte is zero: taken as a C string, the answer would
    // end after one byte.
    answer_ = [](const std::string&) { return std::string("\x90\x00", 2); };
}

void FakePcsc::SetService(bool up) {
    std::lock_guard lock(mutex_);
    // Contexts and cards are marked dead, not erased: LiveContexts and LiveCards go on counting
    // them until they are released. Bringing the service back does not revive them.
    service_ = up;
    if (!up) {
        // What the daemon made dies with it.
        for (auto& [id, ctx] : contexts_)
            ctx.dead = true;
        for (auto& [id, card] : cards_)
            card.dead = true;
    }
    changed();
}

void FakePcsc::SetReaders(std::vector<std::string> readers) {
    std::lock_guard lock(mutex_);
    order_ = std::move(readers);
    // Makes an entry for a new name and leaves a known one alone, so a reader that is unplugged
    // and returns keeps its card and counter. Code that finds a name in order_ relies on this
    // entry when it calls readers_.at.
    for (const auto& name : order_)
        readers_[name];
    changed();
}

void FakePcsc::LayCard(const std::string& reader) {
    std::lock_guard lock(mutex_);
    auto& l = readers_[reader];
    // Laying a card where one lies moves no counter, so handles already connected stay good.
    if (!l.card) {
        l.card = true;
        ++l.events;
    }
    changed();
}

void FakePcsc::RemoveCard(const std::string& reader) {
    std::lock_guard lock(mutex_);
    auto& l = readers_[reader];
    if (l.card) {
        l.card = false;
        ++l.events;
    }
    changed();
}

void FakePcsc::SwapCard(const std::string& reader) {
    std::lock_guard lock(mutex_);
    auto& l = readers_[reader];
    l.card = true;
    // One for the removal and one for the new card: a counter of 1 becomes 3 with a card present
    // before and after, so only the counter shows the swap.
    l.events += 2;
    changed();
}

void FakePcsc::HoldTransmit(bool held) {
    std::lock_guard lock(mutex_);
    hold_ = held;
    // Wakes the held transmits, which check hold_ again.
    changed();
}

int FakePcsc::HeldTransmits() const {
    std::lock_guard lock(mutex_);
    return heldTransmits_;
}

int FakePcsc::CallsWhileHeld() const {
    std::lock_guard lock(mutex_);
    return callsWhileHeld_;
}

std::vector<DWORD> FakePcsc::Reconnections() const {
    std::lock_guard lock(mutex_);
    return reconnections_;
}

// Adds one for each held card of the context, so a single call made while two of its transmits
// wait counts twice. The caller holds mutex_.
void FakePcsc::noteHeld(SCARDCONTEXT context) {
    for (const auto& [id, card] : cards_)
        if (card.held && card.context == context)
            ++callsWhileHeld_;
}

void FakePcsc::noteHeldCard(SCARDHANDLE card) {
    const auto it = cards_.find(card);
    if (it != cards_.end() && it->second.held)
        ++callsWhileHeld_;
}

void FakePcsc::SetProtocol(DWORD protocol) {
    std::lock_guard lock(mutex_);
    protocol_ = protocol;
}

// The function runs inside Transmit with mutex_ held, so it must not call back into this object:
// the mutex is not recursive.
void FakePcsc::SetAnswer(std::function<std::string(const std::string&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void FakePcsc::FailNext(const std::string& call, LONG rv, int times) {
    std::lock_guard lock(mutex_);
    // A new order for the same call replaces the one before; a count of zero or less cancels it.
    if (times > 0)
        failures_[call] = {rv, times};
    else
        failures_.erase(call);
}

int FakePcsc::Calls(const std::string& call) const {
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(call);
    return it == calls_.end() ? 0 : it->second;
}

int FakePcsc::LiveContexts() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(contexts_.size());
}

int FakePcsc::LiveCards() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(cards_.size());
}

// Counts the contexts asleep in GetStatusChange, so a test can tell that a watcher is waiting
// before it changes the station.
int FakePcsc::Waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(contexts_.begin(), contexts_.end(),
                                          [](const auto& c) { return c.second.waiting; }));
}

DWORD FakePcsc::LastAnswerLength() const {
    std::lock_guard lock(mutex_);
    return lastAnswerLength_;
}

const SCARD_IO_REQUEST* FakePcsc::LastPci() const {
    std::lock_guard lock(mutex_);
    return lastPci_;
}

bool FakePcsc::fail(const std::string& call, LONG* rv) {
    // Counted before the failure is looked up, so Calls includes the calls that were made to fail.
    ++calls_[call];
    const auto it = failures_.find(call);
    if (it == failures_.end())
        return false;
    *rv = it->second.first;
    // With times at 2, the first call leaves 1, the second reaches 0 and erases the entry, and the
    // third does its work.
    if (--it->second.second <= 0)
        failures_.erase(it);
    return true;
}

LONG FakePcsc::validContext(SCARDCONTEXT context) const {
    // The service comes first: a dead context gives SCARD_E_NO_SERVICE while the daemon is down
    // and SCARD_E_INVALID_HANDLE once it is back.
    if (!service_)
        return SCARD_E_NO_SERVICE;
    const auto it = contexts_.find(context);
    if (it == contexts_.end() || it->second.dead)
        return SCARD_E_INVALID_HANDLE;
    return SCARD_S_SUCCESS;
}

DWORD FakePcsc::state(const std::string& reader) const {
    if (std::find(order_.begin(), order_.end(), reader) == order_.end())
        return SCARD_STATE_UNKNOWN;
    const Reader& l = readers_.at(reader);
    // Presence flags lie in the low 16 bits and the event counter in the high ones: a card present
    // after 3 events gives 0x00030020.
    return (l.card ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY) | (l.events << 16);
}

void FakePcsc::changed() { change_.notify_all(); }

LONG FakePcsc::EstablishContext(SCARDCONTEXT* context) {
    std::lock_guard lock(mutex_);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("EstablishContext", &rv))
        return rv;
    if (!service_)
        return SCARD_E_NO_SERVICE;
    *context = ++nextContext_;
    contexts_[*context] = Context{};
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::ReleaseContext(SCARDCONTEXT context) {
    std::lock_guard lock(mutex_);
    noteHeld(context);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("ReleaseContext", &rv))
        return rv;
    const auto it = contexts_.find(context);
    if (it == contexts_.end())
        return SCARD_E_INVALID_HANDLE;
    const bool dead = it->second.dead;
    // Erased even when the context is dead or the service is down, so it no longer counts as live
    // although the call returns an error. An injected failure returns earlier and leaves it live.
    // Cards connected through the context stay until they are disconnected.
    contexts_.erase(it);
    if (!service_)
        return SCARD_E_NO_SERVICE;
    return dead ? SCARD_E_INVALID_HANDLE : SCARD_S_SUCCESS;
}

LONG FakePcsc::ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) {
    std::lock_guard lock(mutex_);
    noteHeld(context);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("ListReaders", &rv))
        return rv;
    if ((rv = validContext(context)) != SCARD_S_SUCCESS)
        return rv;
    if (order_.empty())
        return SCARD_E_NO_READERS_AVAILABLE;
    *readers = order_;
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                                DWORD count) {
    std::unique_lock lock(mutex_);
    noteHeld(context);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("GetStatusChange", &rv))
        return rv;
    if ((rv = validContext(context)) != SCARD_S_SUCCESS)
        return rv;
    if (count != 1)
        return SCARD_E_INVALID_PARAMETER;
    const std::string reader = states[0].szReader;
    Context& ctx = contexts_.at(context);
    // A wait starts with no cancel pending, so one meant for an earlier wait cannot end this one.
    ctx.cancelled = false;
    ctx.waiting = true;
    // Fixed once, before the loop: wakeups for other readers or contexts do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked again after each wakeup, since the daemon may have stopped during the sleep.
        if ((rv = validContext(context)) != SCARD_S_SUCCESS)
            break;
        if (ctx.cancelled) {
            rv = SCARD_E_CANCELLED;
            break;
        }
        const DWORD current = state(reader);
        // Callers hand back the last event state, which carries SCARD_STATE_CHANGED, so that flag
        // is removed before comparing. A returned 0x00010022 becomes 0x00010020 and equals the
        // current state, so the call sleeps; after a swap the state is 0x00030020 and it returns.
        // SCARD_STATE_UNAWARE returns at once with whatever is there.
        const DWORD known = states[0].dwCurrentState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        if (known == SCARD_STATE_UNAWARE || current != known) {
            states[0].dwEventState = current | SCARD_STATE_CHANGED;
            rv = SCARD_S_SUCCESS;
            break;
        }
        if (timeoutMs == INFINITE) {
            change_.wait(lock);
        } else if (change_.wait_until(lock, deadline) == std::cv_status::timeout) {
            states[0].dwEventState = states[0].dwCurrentState;
            rv = SCARD_E_TIMEOUT;
            break;
        }
    }
    // The context may have died, never been released: it is still there.
    ctx.waiting = false;
    return rv;
}

LONG FakePcsc::Cancel(SCARDCONTEXT context) {
    std::lock_guard lock(mutex_);
    noteHeld(context);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("Cancel", &rv))
        return rv;
    if ((rv = validContext(context)) != SCARD_S_SUCCESS)
        return rv;
    Context& ctx = contexts_.at(context);
    if (ctx.waiting) // lost when nobody waits, as in pcsc-lite
        ctx.cancelled = true;
    // Wakes all sleepers, but each looks at its own context's flag, so only the cancelled one
    // leaves.
    changed();
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                        DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) {
    std::lock_guard lock(mutex_);
    noteHeld(context);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("Connect", &rv))
        return rv;
    if ((rv = validContext(context)) != SCARD_S_SUCCESS)
        return rv;
    // The card speaks one protocol, and it is enough that the caller's mask includes it: T0 and T1
    // together match the default T1.
    if (shareMode != SCARD_SHARE_SHARED || !(preferredProtocols & protocol_))
        return SCARD_E_INVALID_PARAMETER;
    if (std::find(order_.begin(), order_.end(), reader) == order_.end())
        return SCARD_E_UNKNOWN_READER;
    const Reader& l = readers_.at(reader);
    if (!l.card)
        return SCARD_E_NO_SMARTCARD;
    *card = ++nextCard_;
    // The counter stored here is what Transmit later compares with the reader's.
    cards_[*card] = Card{reader, l.events, false, context};
    *activeProtocol = protocol_;
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                          DWORD initialization, DWORD* activeProtocol) {
    std::lock_guard lock(mutex_);
    noteHeldCard(card);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("Reconnect", &rv))
        return rv;
    // Noted before the checks, so an attempt refused for a dead handle or an absent card is listed
    // too; one that took an injected failure is not.
    reconnections_.push_back(initialization);
    if (!service_)
        return SCARD_E_NO_SERVICE;
    const auto it = cards_.find(card);
    if (it == cards_.end() || it->second.dead)
        return SCARD_E_INVALID_HANDLE;
    if (shareMode != SCARD_SHARE_SHARED || !(preferredProtocols & protocol_))
        return SCARD_E_INVALID_PARAMETER;
    const Reader& l = readers_.at(it->second.reader);
    if (!l.card)
        return SCARD_E_NO_SMARTCARD;
    // Makes the same handle good again after a swap: connected at 1 and swapped to 3, it gives
    // SCARD_W_REMOVED_CARD until 3 is stored here.
    it->second.events = l.events;
    *activeProtocol = protocol_;
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Disconnect(SCARDHANDLE card, DWORD disposition) {
    std::lock_guard lock(mutex_);
    noteHeldCard(card);
    LONG rv = SCARD_S_SUCCESS;
    if (fail("Disconnect", &rv))
        return rv;
    (void)disposition;
    const auto it = cards_.find(card);
    if (it == cards_.end())
        return SCARD_E_INVALID_HANDLE;
    const bool dead = it->second.dead;
    // As with a context, the handle is gone even when the call reports an error for it.
    cards_.erase(it);
    if (!service_)
        return SCARD_E_NO_SERVICE;
    return dead ? SCARD_E_INVALID_HANDLE : SCARD_S_SUCCESS;
}

LONG FakePcsc::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* command,
                         DWORD commandLength, BYTE* answer, DWORD* answerLength) {
    std::unique_lock lock(mutex_);
    noteHeldCard(card);
    // An unknown handle is not held; it goes on to fail in the checks below.
    if (hold_ && cards_.count(card)) {
        ++heldTransmits_;
        cards_[card].held = true;
        // Sleeps through other changes, even the service stopping, until hold_ is cleared. The
        // checks below then see the station as it is by that time, so a card taken away during the
        // hold gives SCARD_W_REMOVED_CARD.
        change_.wait(lock, [this] { return !hold_; });
        cards_[card].held = false;
        --heldTransmits_;
    }
    lastPci_ = sendPci;
    // The room the caller offered, not the size of the reply, and noted even for a call about to
    // fail.
    lastAnswerLength_ = *answerLength;
    LONG rv = SCARD_S_SUCCESS;
    if (fail("Transmit", &rv))
        return rv;
    if (!service_)
        return SCARD_E_NO_SERVICE;
    const auto it = cards_.find(card);
    if (it == cards_.end() || it->second.dead)
        return SCARD_E_INVALID_HANDLE;
    const Reader& l = readers_.at(it->second.reader);
    // The counter catches what presence alone would miss: a card lies there, but not the one
    // connected to.
    if (!l.card || l.events != it->second.events)
        return SCARD_W_REMOVED_CARD;
    const std::string reply =
        answer_(std::string(reinterpret_cast<const char*>(command), commandLength));
    // Nothing is copied when the reply does not fit, and the caller's length keeps its value.
    if (reply.size() > *answerLength)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(answer, reply.data(), reply.size());
    *answerLength = static_cast<DWORD>(reply.size());
    return SCARD_S_SUCCESS;
}

} // namespace zel::test
