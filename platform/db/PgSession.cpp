#include "platform/db/PgSession_p.h"

#include "platform/db/CallBound.h"
#include "platform/db/ConnectionString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <poll.h>

namespace zel::db_p {
namespace {

using Clock = std::chrono::steady_clock;

enum class Espera { Pronto, Prazo, Abandono, Erro };

// Waits until the socket is ready for what libpq asked (or fails), the
// moment passes, or the call is abandoned.
Espera espera(int sock, bool escrita, Clock::time_point ate) {
    const CallBound* b = currentCallBound();
    for (;;) {
        if (b && b->abandoned())
            return Espera::Abandono;
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(ate - Clock::now()).count();
        if (falta <= 0)
            return Espera::Prazo;
        pollfd fds[2] = {{sock, short(escrita ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
        int n = 1;
        int limite = int(std::min<long long>(falta, 0x7fffffff));
        if (b) {
            if (const int fd = b->wakeFd(); fd >= 0) {
                fds[1].fd = fd;
                n = 2;
                if (b->abandoned())
                    return Espera::Abandono;
            } else {
                limite = std::min(limite, 50); // the flag looked at between short polls
            }
        }
        const int r = ::poll(fds, nfds_t(n), limite);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Espera::Erro;
        }
        if (n == 2 && (fds[1].revents & POLLIN))
            return Espera::Abandono;
        if (r > 0 && fds[0].revents)
            return Espera::Pronto;
    }
}

// The earlier of the call's deadline and the step's own.
Clock::time_point prazo(int segundos) {
    Clock::time_point t = Clock::now() + std::chrono::seconds(segundos);
    if (const CallBound* b = currentCallBound())
        t = std::min(t, b->deadline());
    return t;
}

QString texto(PGconn* c) {
    const QString t = QString::fromUtf8(c ? PQerrorMessage(c) : "out of memory").trimmed();
    return t.isEmpty() ? QStringLiteral("the server gave no reason") : t;
}

// The kernel's own give-up on a silent peer (tcp_user_timeout, keepalives:
// ETIMEDOUT), or a link lost so near the deadline that it was the deadline
// the caller waited for: the server did not answer, as when our own wait
// runs out first.
constexpr auto kPertoDoPrazo = std::chrono::milliseconds(500);
bool semResposta(const QString& erro, int errnoDaFalha, Clock::time_point ate) {
    if (errnoDaFalha == ETIMEDOUT || erro.contains(u"timed out", Qt::CaseInsensitive) ||
        erro.contains(QString::fromLocal8Bit(strerror(ETIMEDOUT)), Qt::CaseInsensitive))
        return true;
    return Clock::now() + kPertoDoPrazo >= ate;
}

QString motivoDaEspera(Espera e, int segundos) {
    switch (e) {
    case Espera::Abandono: return QStringLiteral("the call was abandoned");
    case Espera::Prazo: return QStringLiteral("no answer within %1 s").arg(segundos);
    default: return QStringLiteral("cannot wait on the connection: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    }
}

// One host: its own connect, bounded by its own deadline.
PGconn* conectaUm(const PgParameters& p, const QString& host, const QString& porta, QString& erro, bool& parou,
                  bool& tempo) {
    std::vector<std::string> chaves, valores;
    chaves.reserve(p.keywords.size() + 2);
    for (const auto& [k, v] : p.keywords) {
        chaves.push_back(k);
        valores.push_back(v);
    }
    if (!host.isEmpty()) {
        chaves.emplace_back("host");
        valores.push_back(host.toStdString());
    }
    if (!porta.isEmpty()) {
        chaves.emplace_back("port");
        valores.push_back(porta.toStdString());
    }
    std::vector<const char*> k, v;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        k.push_back(chaves[i].c_str());
        v.push_back(valores[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    const Clock::time_point ate = prazo(p.connectTimeout);
    PGconn* c = PQconnectStartParams(k.data(), v.data(), 0);
    if (!c || PQstatus(c) == CONNECTION_BAD) {
        erro = texto(c);
        PQfinish(c);
        return nullptr;
    }
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    for (;;) {
        if (st == PGRES_POLLING_OK)
            return c;
        if (st == PGRES_POLLING_FAILED) {
            const int n = errno;
            erro = texto(c);
            tempo = semResposta(erro, n, ate);
            PQfinish(c);
            return nullptr;
        }
        const Espera e = espera(PQsocket(c), st == PGRES_POLLING_WRITING, ate);
        if (e != Espera::Pronto) {
            erro = motivoDaEspera(e, p.connectTimeout);
            parou = e == Espera::Abandono;
            tempo = e == Espera::Prazo;
            PQfinish(c);
            return nullptr;
        }
        st = PQconnectPoll(c);
    }
}

} // namespace

std::unique_ptr<PgSession> PgSession::connect(const PgParameters& p) {
    QStringList erros;
    const QStringList hosts = p.hosts.isEmpty() ? QStringList{QString()} : p.hosts;
    bool tempo = false;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString porta = p.ports.isEmpty() ? QString() : p.ports.value(p.ports.size() == 1 ? 0 : i);
        QString erro;
        bool parou = false;
        bool semTempo = false;
        if (PGconn* c = conectaUm(p, hosts[i], porta, erro, parou, semTempo))
            return std::unique_ptr<PgSession>(new PgSession(c, p));
        QString onde = hosts[i].isEmpty() ? QStringLiteral("the local server") : hosts[i];
        if (!porta.isEmpty())
            onde += u':' + porta;
        erros << (hosts.size() > 1 ? onde + QStringLiteral(": ") + erro : erro);
        const CallBound* b = currentCallBound();
        tempo = tempo || semTempo;
        if (parou || (b && b->expired()))
            break;
    }
    throw PgFailure{scrubSecrets(erros.join(QStringLiteral("; ")), p.secrets), true, tempo};
}

PgSession::~PgSession() { close(); }

void PgSession::close() {
    PQfinish(conn_);
    conn_ = nullptr;
}

void PgSession::lose(const QString& why, bool timedOut) {
    close();
    throw PgFailure{why, true, timedOut};
}

PGresult* PgSession::exec(const char* sql, int n, const char* const* values, const int* lengths) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        lose(QStringLiteral("the connection to the server was lost"), false);
    // Outside a bounded call: the statement's own time-out and a connect's
    // worth for the answer to travel.
    const Clock::time_point ate = prazo(p_.commandTimeout + p_.connectTimeout);
    // the session lost with libpq's reason (errno taken before anything else)
    auto perde = [&] {
        const int causa = errno;
        const QString t = scrubSecrets(texto(conn_), p_.secrets);
        lose(t, semResposta(t, causa, ate));
    };
    if (!PQsendQueryParams(conn_, sql, n, nullptr, values, lengths, nullptr, 0))
        perde();
    // the query may not have left in one write
    for (;;) {
        const int f = PQflush(conn_);
        if (f == 0)
            break;
        const Espera e = f < 0 ? Espera::Erro : espera(PQsocket(conn_), true, ate);
        if (f < 0)
            perde();
        if (e != Espera::Pronto)
            lose(motivoDaEspera(e, p_.commandTimeout), e != Espera::Erro);
    }
    PGresult* ultimo = nullptr;
    for (;;) {
        while (PQisBusy(conn_)) {
            const Espera e = espera(PQsocket(conn_), false, ate);
            if (e != Espera::Pronto) {
                PQclear(ultimo);
                lose(motivoDaEspera(e, p_.commandTimeout), e != Espera::Erro);
            }
            if (!PQconsumeInput(conn_)) {
                const int causa = errno;
                PQclear(ultimo);
                errno = causa;
                perde();
            }
        }
        PGresult* r = PQgetResult(conn_);
        if (!r)
            break;
        // one statement, one result; keep the last (an error after rows wins)
        PQclear(ultimo);
        ultimo = r;
    }
    if (!ultimo && PQstatus(conn_) != CONNECTION_OK)
        perde();
    if (PQstatus(conn_) != CONNECTION_OK) {
        // the answer came with the session's end (a server shutting down)
        const QString t = scrubSecrets(QString::fromUtf8(PQresultErrorMessage(ultimo)).trimmed(), p_.secrets);
        PQclear(ultimo);
        lose(t.isEmpty() ? texto(conn_) : t, false);
    }
    return ultimo;
}

} // namespace zel::db_p
