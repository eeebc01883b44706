#pragma once
// Shared by the card tests: runs the Qt event loop until something holds, and
// records a component's events.

#include "host/wbn/TPCSCConnector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

// Processes events until `ready` holds or `limit` passes; the last answer.
inline bool WaitUntil(const std::function<bool()>& ready,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (ready())
            return true;
        if (timer.elapsed() >= limit.count())
            return false;
        QThread::msleep(5);
    }
}

// Processes events for a while, whatever happens.
inline void RunEvents(std::chrono::milliseconds duration) {
    WaitUntil([] { return false; }, duration);
}

// The events of a component in order, and whether each came on the GUI
// thread with the component as sender.
struct EventLog {
    std::vector<std::string> events;
    std::vector<Pkg_Wbn00738::TCardResponse> responses;
    bool outOfPlace = false;

    void Attach(Pkg_Wbn00738::TPCSCConnector& c) {
        c.OnCardInserted = Mark(c, "inserted");
        c.OnCardActive = Mark(c, "active");
        c.OnCardRemoved = Mark(c, "removed");
        // "response", "failure" or "no response" (the time-out).
        c.OnCardResponse = [this, &c](QObject* sender, const Pkg_Wbn00738::TCardResponse& r) {
            Mark(c, r.timedOut ? "no response" : r.ok ? "response" : "failure")(sender);
            responses.push_back(r);
        };
    }

    Pkg_Wbn00738::TNotifyEvent Mark(Pkg_Wbn00738::TPCSCConnector& c, std::string name) {
        return [this, &c, name](QObject* sender) {
            if (sender != &c || QThread::currentThread() != QCoreApplication::instance()->thread())
                outOfPlace = true;
            events.push_back(name);
        };
    }

    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

// One read as the dialog makes it: connects unless connected, sends the
// command once card active has come, and runs the loop until the read ends.
// Nothing when it did not end within `limit` or never connected.
inline std::optional<Pkg_Wbn00738::TCardResponse> Read(Pkg_Wbn00738::TPCSCConnector& c,
                                                       EventLog& r, const std::string& apdu,
                                                       std::chrono::milliseconds limit =
                                                           std::chrono::seconds(5)) {
    if (!c.Connected() && (!c.Connect() || !WaitUntil([&] { return c.Connected(); }, limit)))
        return std::nullopt;
    const std::size_t before = r.responses.size();
    c.SendToCard(apdu);
    if (!WaitUntil([&] { return r.responses.size() > before; }, limit))
        return std::nullopt;
    return r.responses.back();
}

} // namespace zel::test
