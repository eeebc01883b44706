#include "server/ConsultaDados.h"

#include "server/Consultas_p.h"
#include "server/FioDados_p.h"
#include "server/Srv_Vmk00461.h"

#include "host/dll/Trad.h"
#include "platform/db/CallBound.h"
#include "platform/db/TADOConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <future>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace Srv_Vmk00461 {

ConsultaPendente::~ConsultaPendente() = default;

// --- the thread ---------------------------------------------------------------

namespace fio {
namespace {

class Fio {
public:
    std::mutex m;
    // The loop runs on a system thread of our own, not on a QThread: Qt
    // starts those detached, and a stop must be able to join it, so that
    // none is half-way out (its thread-local state, OpenSSL's among it,
    // being freed) when the process ends and the sanitizer builds' leak
    // check stops every thread to read it.
    std::thread sistema;
    QThread* thread = nullptr;   // Qt's view of it
    QObject* executor = nullptr; // lives on the thread
    std::shared_ptr<zel::CallBound> emCurso; // the call the thread runs now
    bool parado = false;                     // stopped: no thread again
    std::future<void> fimDoLaco; // ready once the thread's loop has returned

    ~Fio() { para(); }
};

Fio& fioGlobal() {
    static Fio f;
    return f;
}

// The promises are the thread's own: it may outlive the unit when a driver
// holds it.
void roda(std::promise<QThread*> pronto, std::promise<void> fimDoLaco) {
    pthread_setname_np(pthread_self(), "Srv_Vmk00461 da");
    {
        QEventLoop laco; // gives the thread its event dispatcher
        QThread::currentThread()->setObjectName(QStringLiteral("Srv_Vmk00461 dados"));
        pronto.set_value(QThread::currentThread());
        laco.exec();
    }
    fimDoLaco.set_value();
}

} // namespace

QThread* thread() {
    Fio& f = fioGlobal();
    std::lock_guard l(f.m);
    if (!f.thread && !f.parado) {
        // The catalogue is chosen on first use: here, before the thread
        // that also reads it exists.
        dll::TraduzQt("Srv_Vmk00461", "erro desconhecido");
        std::promise<QThread*> pronto;
        std::future<QThread*> qt = pronto.get_future();
        std::promise<void> fimDoLaco;
        f.fimDoLaco = fimDoLaco.get_future();
        f.sistema = std::thread(roda, std::move(pronto), std::move(fimDoLaco));
        f.thread = qt.get();
        f.executor = new QObject;
        f.executor->moveToThread(f.thread);
    }
    return f.thread;
}

static QObject* executor() {
    thread();
    return fioGlobal().executor;
}

void executaEEspera(const std::function<void()>& f) { zel::runOnThreadOf(executor(), f); }

void enfileira(std::function<void()> f) {
    QMetaObject::invokeMethod(executor(), std::move(f), Qt::QueuedConnection);
}

void marcaEmCurso(std::shared_ptr<zel::CallBound> b) {
    Fio& f = fioGlobal();
    std::lock_guard l(f.m);
    f.emCurso = std::move(b);
}

void para() {
    Fio& f = fioGlobal();
    QThread* t;
    {
        std::lock_guard l(f.m);
        t = f.thread;
        if (!t || f.parado)
            return;
        f.parado = true;
        if (f.emCurso)
            f.emCurso->abandon();
    }
    // Only the thread stops: this runs at the process's end too, when Qt's
    // own globals (Qt SQL's connections among them) may be gone already,
    // so the data module and its session are left as they are, kept for
    // the process as before. A thread still stuck in a driver is left to
    // the process's end rather than hang the host.
    t->quit();
    if (f.fimDoLaco.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
        f.sistema.join();
    else
        f.sistema.detach();
}

} // namespace fio

// --- the calls ----------------------------------------------------------------

namespace {

// Shared by the GUI side's handle and the job on the data thread.
struct Estado {
    std::mutex m;
    QPointer<QObject> receptor; // on the GUI thread; null once abandoned
    std::shared_ptr<zel::CallBound> limite;
    AoConcluir aoConcluir;
    bool concluida = false; // GUI thread only
    bool entregando = false; // the callback runs (GUI thread)
};

void conclui(const std::shared_ptr<Estado>& e, const ResultadoConsulta& r) {
    // GUI thread
    if (e->concluida)
        return;
    e->concluida = true;
    if (AoConcluir cb = std::move(e->aoConcluir)) {
        e->entregando = true;
        cb(r);
        e->entregando = false;
    }
}

// Hands the result to the GUI thread, unless the call was abandoned.
void entrega(const std::shared_ptr<Estado>& e, ResultadoConsulta r) {
    std::lock_guard l(e->m);
    if (!e->receptor || e->limite->abandoned())
        return;
    QMetaObject::invokeMethod(
        e->receptor.data(),
        [e, r = std::move(r)] {
            if (!e->limite->abandoned())
                conclui(e, r);
        },
        Qt::QueuedConnection);
}

class Pendente final : public ConsultaPendente {
public:
    explicit Pendente(std::shared_ptr<Estado> e) : e_(std::move(e)) {}
    ~Pendente() override {
        const bool naEntrega = e_->entregando;
        abandona();
        // Results already queued to it go with it; freed from its own
        // callback, it goes once that returns.
        if (naEntrega)
            receptor_->deleteLater();
        else
            delete receptor_;
    }
    void abandona() override {
        {
            std::lock_guard l(e_->m);
            e_->receptor = nullptr;
        }
        e_->limite->abandon();
        e_->concluida = true;
        e_->aoConcluir = nullptr;
    }
    QObject* receptor_ = nullptr;

private:
    std::shared_ptr<Estado> e_;
};

using Trabalho = ResultadoConsulta (*)(const QString&, const std::string&);

std::unique_ptr<ConsultaPendente> pede(Trabalho trabalho, const QString& argumento, const std::string& conexao,
                                       AoConcluir aoConcluir) {
    const int prazo = prazoMs(conexao);
    auto e = std::make_shared<Estado>();
    e->limite = std::make_shared<zel::CallBound>(prazo);
    e->aoConcluir = std::move(aoConcluir);
    auto p = std::make_unique<Pendente>(e);
    p->receptor_ = new QObject;
    e->receptor = p->receptor_;

    // The GUI's own bound: whatever a driver does, the wait ends a little
    // after the deadline.
    auto* guarda = new QTimer(p->receptor_);
    guarda->setSingleShot(true);
    QObject::connect(guarda, &QTimer::timeout, p->receptor_, [e, trabalho, prazo] {
        if (e->concluida)
            return;
        e->limite->abandon();
        conclui(e, interno::semResposta(trabalho == &interno::lista, prazo));
    });
    guarda->start(prazo + interno::kMargemMs);

    fio::enfileira([e, trabalho, argumento, conexao] {
        if (e->limite->abandoned())
            return;
        fio::marcaEmCurso(e->limite);
        ResultadoConsulta r;
        {
            zel::CallBoundScope escopo(e->limite);
            r = trabalho(argumento, conexao);
        }
        fio::marcaEmCurso(nullptr);
        entrega(e, std::move(r));
    });
    return p;
}

} // namespace

std::unique_ptr<ConsultaPendente> pedeLista(const QString& stCdFilial, const std::string& conexao,
                                            AoConcluir aoConcluir) {
    return pede(&interno::lista, stCdFilial, conexao, std::move(aoConcluir));
}

std::unique_ptr<ConsultaPendente> pedeComandaCartao(const QString& stCdCartaoMifare, const std::string& conexao,
                                                    AoConcluir aoConcluir) {
    return pede(&interno::comandaCartao, stCdCartaoMifare, conexao, std::move(aoConcluir));
}

void preconecta(const std::string& conexao) {
    const int prazo = prazoMs(conexao);
    fio::enfileira([conexao, prazo] {
        auto limite = std::make_shared<zel::CallBound>(prazo);
        fio::marcaEmCurso(limite);
        {
            zel::CallBoundScope escopo(limite);
            interno::preconecta(conexao);
        }
        fio::marcaEmCurso(nullptr);
    });
}

int prazoMs(const std::string& conexao) { return interno::prazoMs(conexao); }

} // namespace Srv_Vmk00461
