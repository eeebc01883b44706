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
    bool foraDoLugar = false;

    void Liga(Pkg_Wbn00738::TPCSCConnector& c) {
        c.OnCardInserted = Marca(c, "inserido");
        c.OnCardActive = Marca(c, "ativo");
        c.OnCardRemoved = Marca(c, "removido");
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

} // namespace zel::teste
