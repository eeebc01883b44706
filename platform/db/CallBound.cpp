#include "platform/db/CallBound.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel {
namespace {
thread_local CallBound* corrente = nullptr;
}

CallBound::CallBound(int budgetMs)
    : started_(Clock::now()),
      deadline_(budgetMs < 0 ? Clock::time_point::max() : started_ + std::chrono::milliseconds(budgetMs)),
      budget_(budgetMs), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CallBound::~CallBound() {
    if (fd_ >= 0)
        ::close(fd_);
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
    abandoned_.store(true, std::memory_order_release);
    if (fd_ >= 0) {
        const std::uint64_t um = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &um, sizeof um);
    }
}

CallBound* currentCallBound() { return corrente; }

CallBoundScope::CallBoundScope(std::shared_ptr<CallBound> bound)
    : bound_(std::move(bound)), previous_(corrente) {
    corrente = bound_.get();
}

CallBoundScope::~CallBoundScope() { corrente = previous_; }

} // namespace zel
