#pragma once
// The data path's own thread: started on first use, kept for the process,
// stopped at the unit's shut-down. The data module and its connection live
// on it (a Qt SQL connection belongs to the thread that opened it).

#include <QThread>
#include <functional>

namespace Srv_Vmk00461::fio {

// The thread, started when it was not.
QThread* thread();
// Runs f there and waits for it; at once when already there. What f raises
// is raised here.
void executaEEspera(const std::function<void()>& f);
// Queues f there and returns.
void enfileira(std::function<void()> f);
// Ends the call in progress (if any) and stops the thread, waiting a
// bounded time: a thread still stuck in a driver is left to the process's
// end rather than hanging the host.
void para();

} // namespace Srv_Vmk00461::fio
