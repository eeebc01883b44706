/*
 * Keeps a call's deadline and abandoned flag and hands them to the code running on the same
 * thread. CallBoundScope publishes the bound in a thread-local pointer and puts the previous one
 * back, so scopes nest. A canceller runs on a detached thread, started by abandon() or by the
 * deadline watch in setCanceller(). cancelMutex_ is held while it runs, so setCanceller({})
 * returns after a running canceller has ended.
 */
#include "platform/db/CallBound.h"

#include <cstdint>
#include <thread>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel {
namespace {
thread_local CallBound* corrente = nullptr;
}

CallBound::CallBound(int budgetMs)
    : started_(Clock::now()),
      deadline_(budgetMs < 0 ? Clock::time_point::max() : started_ + std::chrono::milliseconds(budgetMs)),
      budget_(budgetMs) {}

CallBound::~CallBound() {
    if (const int fd = fd_.load(); fd >= 0)
        ::close(fd);
}

int CallBound::wakeFd() const {
    int fd = fd_.load();
    if (fd != -2)
        return fd;
    const int freshFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Two threads may both get here with no descriptor stored. The exchange lets one win; on
    // failure it loads the winner's value into fd, so the loser closes its own and both return the
    // same number.
    if (!fd_.compare_exchange_strong(fd, freshFd)) {
        if (freshFd >= 0)
            ::close(freshFd);
        return fd;
    }
    return freshFd;
}

int CallBound::remainingMs() const {
    if (deadline_ == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > 0x7fffffff ? 0x7fffffff : int(left);
}

void CallBound::abandon() {
    if (abandoned_.exchange(true, std::memory_order_acq_rel))
        return;
    if (const int fd = fd_.load(); fd >= 0) {
        const std::uint64_t oneWakeUp = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &oneWakeUp, sizeof oneWakeUp);
    }
    bool cancela;
    {
        std::lock_guard l(cancelMutex_);
        cancela = bool(canceller_);
    }
    if (!cancela)
        return;
    // The thread's shared_ptr keeps the bound alive until the canceller is done. A bound not owned
    // by a shared_ptr gives null here, and its canceller is not run.
    std::shared_ptr<CallBound> self = weak_from_this().lock();
    if (!self)
        return;
    std::thread([self] {
        std::lock_guard l(self->cancelMutex_);
        if (self->canceller_)
            self->canceller_();
    }).detach();
}

void CallBound::setCanceller(std::function<void()> f) {
    std::lock_guard l(cancelMutex_);
    canceller_ = std::move(f);
    const unsigned generation = ++cancelGeneration_;
    cancelChanged_.notify_all();
    if (!canceller_ || deadline_ == Clock::time_point::max())
        return;
    std::shared_ptr<CallBound> self = weak_from_this().lock();
    if (!self)
        return;
    // the deadline's watch, ended by the next change
    std::thread([self, generation] {
        std::unique_lock m(self->cancelMutex_);
        const bool mudou = self->cancelChanged_.wait_until(m, self->deadline_,
                                                         [&] { return self->cancelGeneration_ != generation; });
        // A changed generation means the canceller was replaced or cleared, and this watch must
        // not run the new one.
        if (!mudou && self->canceller_)
            self->canceller_();
    }).detach();
}

CallBound* currentCallBound() { return corrente; }

CallBoundScope::CallBoundScope(std::shared_ptr<CallBound> bound)
    : bound_(std::move(bound)), previous_(corrente) {
    corrente = bound_.get();
}

CallBoundScope::~CallBoundScope() { corrente = previous_; }

} // namespace zel
