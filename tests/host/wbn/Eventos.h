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

namespace zel::teste {

// Processes events until `pronto` holds or `limite` passes; the last answer.
inline bool EsperaAte(const std::function<bool()>& pronto,
                      std::chrono::milliseconds limite = std::chrono::seconds(5)) {
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (pronto())
            return true;
        if (relogio.elapsed() >= limite.count())
            return false;
        QThread::msleep(5);
    }
}

// Processes events for a while, whatever happens.
inline void RodaEventos(std::chrono::milliseconds tempo) {
    EsperaAte([] { return false; }, tempo);
}

// The events of a component in order, and whether each came on the GUI
// thread with the component as sender.
struct Registro {
    std::vector<std::string> eventos;
    std::vector<Pkg_Wbn00738::TCardResponse> respostas;
    bool foraDoLugar = false;

    void Liga(Pkg_Wbn00738::TPCSCConnector& c) {
        c.OnCardInserted = Marca(c, "inserido");
        c.OnCardActive = Marca(c, "ativo");
        c.OnCardRemoved = Marca(c, "removido");
        // "resposta", "falha" or "sem resposta" (the time-out).
        c.OnCardResponse = [this, &c](QObject* sender, const Pkg_Wbn00738::TCardResponse& r) {
            Marca(c, r.timedOut ? "sem resposta" : r.ok ? "resposta" : "falha")(sender);
            respostas.push_back(r);
        };
    }

    Pkg_Wbn00738::TNotifyEvent Marca(Pkg_Wbn00738::TPCSCConnector& c, std::string nome) {
        return [this, &c, nome](QObject* sender) {
            if (sender != &c || QThread::currentThread() != QCoreApplication::instance()->thread())
                foraDoLugar = true;
            eventos.push_back(nome);
        };
    }

    int Conta(const std::string& nome) const {
        return static_cast<int>(std::count(eventos.begin(), eventos.end(), nome));
    }
};

// One read as the dialog makes it: connects unless connected, sends the
// command once card active has come, and runs the loop until the read ends.
// Nothing when it did not end within `limite` or never connected.
inline std::optional<Pkg_Wbn00738::TCardResponse> Le(Pkg_Wbn00738::TPCSCConnector& c,
                                                     Registro& r, const std::string& apdu,
                                                     std::chrono::milliseconds limite =
                                                         std::chrono::seconds(5)) {
    if (!c.Connected() && (!c.Connect() || !EsperaAte([&] { return c.Connected(); }, limite)))
        return std::nullopt;
    const std::size_t antes = r.respostas.size();
    c.SendToCard(apdu);
    if (!EsperaAte([&] { return r.respostas.size() > antes; }, limite))
        return std::nullopt;
    return r.respostas.back();
}

} // namespace zel::teste
