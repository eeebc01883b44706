// The unit's shut-down ends the data thread for good: when Finaliza returns
// the thread has run its own end (its thread-local state freed), so that
// nothing of it is left running when the host goes on to end the process.

#include "server/FioDados_p.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> fimDoFio{false};

// A thread-local object whose end takes a while, as OpenSSL's per-thread
// state or a driver's may.
struct FimLento {
    ~FimLento() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fimDoFio = true;
    }
};

TEST(FimDoFio, finaliza_returns_once_the_data_thread_has_ended) {
    QThread* fio = nullptr;
    Srv_Vmk00461::fio::executaEEspera([&] {
        thread_local FimLento marca;
        (void)&marca;
        fio = QThread::currentThread();
    });
    ASSERT_NE(fio, nullptr);
    ASSERT_NE(fio, QThread::currentThread()) << "the call did not run on a thread of its own";

    Srv_Vmk00461::Finaliza();
    EXPECT_TRUE(fimDoFio) << "Finaliza returned while the data thread was still on its way out";
    EXPECT_TRUE(fio->isFinished());

    // Stopped for good: a later call runs where it is asked, at once.
    QThread* depois = nullptr;
    Srv_Vmk00461::fio::executaEEspera([&] { depois = QThread::currentThread(); });
    EXPECT_EQ(depois, QThread::currentThread());
    Srv_Vmk00461::Finaliza(); // twice is harmless
}

} // namespace
