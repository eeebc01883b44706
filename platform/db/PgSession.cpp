/*
 * Opens PostgreSQL sessions and runs statements on them through libpq's asynchronous calls, with
 * one poll loop that watches the socket, the deadline and the current CallBound.
 * PgSession::connect tries the hosts in turn and returns a session on the first that answers, or
 * throws one PgFailure with the reasons gathered. exec sends one statement, drains its results and
 * returns the last one. When sending, waiting or receiving fails, the session is closed before the
 * throw, so a late answer cannot be taken for that of the next statement.
 */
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

// AbandonedWait and DeadlinePassed are kept apart because connect stops at the first, but after
// the second goes on to the next host while the call has time left.
enum class WaitResult { Ready, DeadlinePassed, AbandonedWait, PollFailed };

// Waits until the socket is ready for what libpq asked (or fails), the
// moment passes, or the call is abandoned.
WaitResult waitOnSocket(int sock, bool forWriting, Clock::time_point waitUntil) {
    const CallBound* b = currentCallBound();
    for (;;) {
        if (b && b->abandoned())
            return WaitResult::AbandonedWait;
        // Counted anew at each turn, so a signal or a short poll does not lengthen the wait. The
        // cast drops fractions: 0.6 ms left gives 0, which counts as passed.
        const auto remainingMs = std::chrono::duration_cast<std::chrono::milliseconds>(waitUntil - Clock::now()).count();
        if (remainingMs <= 0)
            return WaitResult::DeadlinePassed;
        pollfd fds[2] = {{sock, short(forWriting ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
        int n = 1;
        int pollLimitMs = int(std::min<long long>(remainingMs, 0x7fffffff));
        if (b) {
            if (const int fd = b->wakeFd(); fd >= 0) {
                fds[1].fd = fd;
                n = 2;
                // Looked at again once the descriptor is in hand: an abandonment since the check
                // at the top of the loop ends the wait here, before poll sleeps.
                if (b->abandoned())
                    return WaitResult::AbandonedWait;
            } else {
                pollLimitMs = std::min(pollLimitMs, 50); // the flag looked at between short polls
            }
        }
        const int r = ::poll(fds, nfds_t(n), pollLimitMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::PollFailed;
        }
        // Tested before the socket, so an abandoned call ends even when the server's answer
        // arrived in the same poll.
        if (n == 2 && (fds[1].revents & POLLIN))
            return WaitResult::AbandonedWait;
        // Any event will do, POLLERR and POLLHUP included: libpq's next call on the socket then
        // meets the error and words it.
        if (r > 0 && fds[0].revents)
            return WaitResult::Ready;
    }
}

// The earlier of the call's deadline and the step's own.
Clock::time_point deadlineAfter(int timeoutSeconds) {
    // With a step of 5 s and a call that ends in 3 s, the result is 3 s from now; outside a
    // bounded call it is the full 5 s.
    Clock::time_point t = Clock::now() + std::chrono::seconds(timeoutSeconds);
    if (const CallBound* b = currentCallBound())
        t = std::min(t, b->deadline());
    return t;
}

QString connectionErrorText(PGconn* c) {
    // A null connection is what libpq returns when it cannot allocate one, so there is no object
    // to ask for a text.
    const QString t = QString::fromUtf8(c ? PQerrorMessage(c) : "out of memory").trimmed();
    return t.isEmpty() ? QStringLiteral("the server gave no reason") : t;
}

// The kernel's own give-up on a silent peer (tcp_user_timeout, keepalives:
// ETIMEDOUT), or a link lost so near the deadline that it was the deadline
// the caller waited for: the server did not answer, as when our own wait
// runs out first.
constexpr auto kNearDeadline = std::chrono::milliseconds(500);
bool isNoAnswer(const QString& failureText, int failureErrno, Clock::time_point waitUntil) {
    if (failureErrno == ETIMEDOUT || failureText.contains(u"timed out", Qt::CaseInsensitive) ||
        failureText.contains(QString::fromLocal8Bit(strerror(ETIMEDOUT)), Qt::CaseInsensitive))
        return true;
    // For a wait of 5 s, a link lost after 4.6 s counts as no answer, one lost after 4.4 s as a
    // plain failure.
    return Clock::now() + kNearDeadline >= waitUntil;
}

QString waitReason(WaitResult e, int timeoutSeconds) {
    switch (e) {
    case WaitResult::AbandonedWait: return QStringLiteral("the call was abandoned");
    case WaitResult::DeadlinePassed: return QStringLiteral("no answer within %1 s").arg(timeoutSeconds);
    default: return QStringLiteral("cannot wait on the connection: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    }
}

// One host: its own connect, bounded by its own deadline.
PGconn* connectOne(const PgParameters& p, const QString& host, const QString& hostPort, QString& failureText, bool& parou,
                  bool& ranOutOfTime) {
    // These vectors own the bytes that libpq is given pointers to. The pointers are taken only
    // when both lists are complete, since a vector that grows moves its strings and would leave
    // earlier pointers dangling.
    std::vector<std::string> keywordList, valueList;
    keywordList.reserve(p.keywords.size() + 2);
    for (const auto& [k, v] : p.keywords) {
        keywordList.push_back(k);
        valueList.push_back(v);
    }
    if (!host.isEmpty()) {
        keywordList.emplace_back("host");
        valueList.push_back(host.toStdString());
    }
    if (!hostPort.isEmpty()) {
        keywordList.emplace_back("port");
        valueList.push_back(hostPort.toStdString());
    }
    std::vector<const char*> k, v;
    for (std::size_t i = 0; i < keywordList.size(); ++i) {
        k.push_back(keywordList[i].c_str());
        v.push_back(valueList[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    const Clock::time_point waitUntil = deadlineAfter(p.connectTimeout);
    PGconn* c = PQconnectStartParams(k.data(), v.data(), 0);
    // A connection object that failed must still be released; PQfinish accepts null as well. The
    // text is read first because it lives in that object.
    if (!c || PQstatus(c) == CONNECTION_BAD) {
        failureText = connectionErrorText(c);
        PQfinish(c);
        return nullptr;
    }
    // libpq's protocol for a started connect: wait for the socket to be writable before the first
    // PQconnectPoll.
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    for (;;) {
        if (st == PGRES_POLLING_OK)
            return c;
        if (st == PGRES_POLLING_FAILED) {
            // Taken before any other call can overwrite it, since isNoAnswer looks for ETIMEDOUT
            // in it.
            const int n = errno;
            failureText = connectionErrorText(c);
            ranOutOfTime = isNoAnswer(failureText, n, waitUntil);
            PQfinish(c);
            return nullptr;
        }
        // The socket is asked for at each turn: libpq may open another one during the connect, for
        // instance for a host name's next address.
        const WaitResult e = waitOnSocket(PQsocket(c), st == PGRES_POLLING_WRITING, waitUntil);
        if (e != WaitResult::Ready) {
            failureText = waitReason(e, p.connectTimeout);
            parou = e == WaitResult::AbandonedWait;
            ranOutOfTime = e == WaitResult::DeadlinePassed;
            PQfinish(c);
            return nullptr;
        }
        st = PQconnectPoll(c);
    }
}

} // namespace

std::unique_ptr<PgSession> PgSession::connect(const PgParameters& p) {
    QStringList failureTexts;
    // No host at all still makes one attempt, with an empty name: connectOne then sends no host
    // keyword and libpq uses its default.
    const QStringList hosts = p.hosts.isEmpty() ? QStringList{QString()} : p.hosts;
    bool ranOutOfTime = false;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        // A single port serves every host; otherwise port i goes with host i, so 5432,5433 gives
        // the second host 5433. Past the end of the list value() is empty, and no port keyword is
        // sent.
        const QString hostPort = p.ports.isEmpty() ? QString() : p.ports.value(p.ports.size() == 1 ? 0 : i);
        QString failureText;
        bool parou = false;
        bool outOfTime = false;
        if (PGconn* c = connectOne(p, hosts[i], hostPort, failureText, parou, outOfTime))
            return std::unique_ptr<PgSession>(new PgSession(c, p));
        QString hostLabel = hosts[i].isEmpty() ? QStringLiteral("the local server") : hosts[i];
        if (!hostPort.isEmpty())
            hostLabel += u':' + hostPort;
        failureTexts << (hosts.size() > 1 ? hostLabel + QStringLiteral(": ") + failureText : failureText);
        const CallBound* b = currentCallBound();
        ranOutOfTime = ranOutOfTime || outOfTime;
        // Further hosts are tried only while the caller still waits and the call has time left.
        if (parou || (b && b->expired()))
            break;
    }
    throw PgFailure{scrubSecrets(failureTexts.join(QStringLiteral("; ")), p.secrets), true, ranOutOfTime};
}

PgSession::~PgSession() { close(); }

void PgSession::close() {
    // PQfinish accepts null, so the destructor may run this again after lose has closed the
    // session.
    PQfinish(conn_);
    conn_ = nullptr;
}

void PgSession::lose(const QString& why, bool timedOut) {
    // Closed before the throw: afterwards conn_ is null, alive() is false and another exec on this
    // object fails at its first test.
    close();
    throw PgFailure{why, true, timedOut};
}

PGresult* PgSession::exec(const char* sql, int n, const char* const* values, const int* lengths) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        lose(QStringLiteral("the connection to the server was lost"), false);
    // Outside a bounded call: the statement's own time-out and a connect's
    // worth for the answer to travel.
    const Clock::time_point waitUntil = deadlineAfter(p_.commandTimeout + p_.connectTimeout);
    // the session lost with libpq's reason (errno taken before anything else)
    auto perde = [&] {
        const int causa = errno;
        const QString t = scrubSecrets(connectionErrorText(conn_), p_.secrets);
        lose(t, isNoAnswer(t, causa, waitUntil));
    };
    // The null types leave the server to infer each parameter's type, and the final 0 asks for
    // results as text.
    if (!PQsendQueryParams(conn_, sql, n, nullptr, values, lengths, nullptr, 0))
        perde();
    // the query may not have left in one write
    for (;;) {
        const int f = PQflush(conn_);
        if (f == 0)
            break;
        const WaitResult e = f < 0 ? WaitResult::PollFailed : waitOnSocket(PQsocket(conn_), true, waitUntil);
        if (f < 0)
            perde();
        if (e != WaitResult::Ready)
            lose(waitReason(e, p_.commandTimeout), e != WaitResult::PollFailed);
    }
    PGresult* lastResult = nullptr;
    // libpq takes no new statement until PQgetResult has returned null, so the results are read to
    // the end even after an error.
    for (;;) {
        // PQgetResult would block while libpq is busy. Waiting here instead keeps the deadline and
        // the abandonment in force.
        while (PQisBusy(conn_)) {
            const WaitResult e = waitOnSocket(PQsocket(conn_), false, waitUntil);
            if (e != WaitResult::Ready) {
                PQclear(lastResult);
                lose(waitReason(e, p_.commandTimeout), e != WaitResult::PollFailed);
            }
            if (!PQconsumeInput(conn_)) {
                // PQclear may change errno, which perde reads to tell a time-out from a lost link,
                // so it is put back.
                const int causa = errno;
                PQclear(lastResult);
                errno = causa;
                perde();
            }
        }
        PGresult* r = PQgetResult(conn_);
        if (!r)
            break;
        // one statement, one result; keep the last (an error after rows wins)
        PQclear(lastResult);
        lastResult = r;
    }
    if (!lastResult && PQstatus(conn_) != CONNECTION_OK)
        perde();
    // A result is in hand here, but its session is gone, so it is released and reported as a lost
    // connection instead of being returned.
    if (PQstatus(conn_) != CONNECTION_OK) {
        // the answer came with the session's end (a server shutting down)
        const QString t = scrubSecrets(QString::fromUtf8(PQresultErrorMessage(lastResult)).trimmed(), p_.secrets);
        PQclear(lastResult);
        lose(t.isEmpty() ? connectionErrorText(conn_) : t, false);
    }
    return lastResult;
}

} // namespace zel::db_p
