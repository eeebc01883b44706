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
#include <memory>

namespace zel {

class ZELPLATAFORMA_EXPORT CallBound {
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
    // waits then look at the flag between short polls).
    int wakeFd() const { return fd_; }

private:
    Clock::time_point started_;
    Clock::time_point deadline_;
    int budget_;
    std::atomic<bool> abandoned_{false};
    int fd_ = -1;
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
