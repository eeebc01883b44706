#pragma once
// What bounds the database work of one call: the moment it must be over, and
// whether its caller gave up on it. The engines read it while they wait (the
// PostgreSQL session polls its socket beside wakeFd, SQLite's busy handler
// and ODBC's time-outs look at the time left), so that a server that stops
// answering or a lock held elsewhere never holds the caller longer than the
// deadline, and an abandoned call ends at once.

#include "zelplataforma_export.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>

namespace zel {

class ZELPLATAFORMA_EXPORT CallBound : public std::enable_shared_from_this<CallBound> {
public:
    using Clock = std::chrono::steady_clock;

    // Bounded to budgetMs from now; negative, no deadline.
    explicit CallBound(int budgetMs = -1);
    ~CallBound();
    CallBound(const CallBound&) = delete;
    CallBound& operator=(const CallBound&) = delete;

    Clock::time_point started() const { return started_; }
    Clock::time_point deadline() const { return deadline_; }
    int budgetMs() const { return budget_; }
    // Milliseconds left, 0 once past; -1 without a deadline.
    int remainingMs() const;
    bool expired() const { return remainingMs() == 0; }

    // From any thread: marks the call abandoned and wakes whoever polls wakeFd.
    void abandon();
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }
    // Readable once abandoned; -1 when no descriptor could be had (the
    // waits then look at the flag between short polls). Made on first use:
    // a call that never waits never pays for it. A waiter looks at
    // abandoned() again after taking it.
    int wakeFd() const;

    // What ends the engine's wait when the call is abandoned or its
    // deadline passes (ODBC's SQLCancel on the running statement: a driver
    // may not keep the statement's time-out), set while the statement runs
    // and cleared after. It runs on a thread of its own, so that the caller
    // never waits on the network; clearing waits for a cancel in progress,
    // so that what it cancels outlives it. Only for a CallBound owned by a
    // shared_ptr.
    void setCanceller(std::function<void()> f);

private:
    Clock::time_point started_;
    Clock::time_point deadline_;
    int budget_;
    std::atomic<bool> abandoned_{false};
    std::mutex cancelMutex_;
    std::function<void()> canceller_;
    std::condition_variable cancelChanged_;
    unsigned cancelGeneration_ = 0;
    mutable std::atomic<int> fd_{-2}; // -2: not made yet
};

// The bound of the call running on this thread, set by the data path around
// each call; null outside one.
ZELPLATAFORMA_EXPORT CallBound* currentCallBound();
class ZELPLATAFORMA_EXPORT CallBoundScope {
public:
    explicit CallBoundScope(std::shared_ptr<CallBound> bound);
    ~CallBoundScope();
    CallBoundScope(const CallBoundScope&) = delete;
    CallBoundScope& operator=(const CallBoundScope&) = delete;

private:
    std::shared_ptr<CallBound> bound_;
    CallBound* previous_;
};

} // namespace zel
