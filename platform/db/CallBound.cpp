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
    const int novo = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!fd_.compare_exchange_strong(fd, novo)) {
        if (novo >= 0)
            ::close(novo);
        return fd;
    }
    return novo;
}

int CallBound::remainingMs() const {
    if (deadline_ == Clock::time_point::max())
        return -1;
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (falta <= 0)
        return 0;
    return falta > 0x7fffffff ? 0x7fffffff : int(falta);
}

void CallBound::abandon() {
    if (abandoned_.exchange(true, std::memory_order_acq_rel))
        return;
    if (const int fd = fd_.load(); fd >= 0) {
        const std::uint64_t um = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &um, sizeof um);
    }
    bool cancela;
    {
        std::lock_guard l(cancelMutex_);
        cancela = bool(canceller_);
    }
    if (!cancela)
        return;
    std::shared_ptr<CallBound> eu = weak_from_this().lock();
    if (!eu)
        return;
    std::thread([eu] {
        std::lock_guard l(eu->cancelMutex_);
        if (eu->canceller_)
            eu->canceller_();
    }).detach();
}

void CallBound::setCanceller(std::function<void()> f) {
    std::lock_guard l(cancelMutex_);
    canceller_ = std::move(f);
    const unsigned geracao = ++cancelGeneration_;
    cancelChanged_.notify_all();
    if (!canceller_ || deadline_ == Clock::time_point::max())
        return;
    std::shared_ptr<CallBound> eu = weak_from_this().lock();
    if (!eu)
        return;
    // the deadline's watch, ended by the next change
    std::thread([eu, geracao] {
        std::unique_lock m(eu->cancelMutex_);
        const bool mudou = eu->cancelChanged_.wait_until(m, eu->deadline_,
                                                         [&] { return eu->cancelGeneration_ != geracao; });
        if (!mudou && eu->canceller_)
            eu->canceller_();
    }).detach();
}

CallBound* currentCallBound() { return corrente; }

CallBoundScope::CallBoundScope(std::shared_ptr<CallBound> bound)
    : bound_(std::move(bound)), previous_(corrente) {
    corrente = bound_.get();
}

CallBoundScope::~CallBoundScope() { corrente = previous_; }

} // namespace zel
