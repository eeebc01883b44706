#pragma once
// A PostgreSQL session on libpq itself, never blocking: the connect runs
// PQconnectStartParams/PQconnectPoll and each statement PQsendQueryParams,
// both waiting in poll() on the session's socket beside the call's wake-up
// descriptor (CallBound), with the deadline kept here. Each host of the
// list has its own connect deadline; a statement waits at most the call's
// deadline (or, outside a bounded call, the Command Timeout plus a connect's
// worth), and the server cancels it itself after Command Timeout
// (statement_timeout travels in the start-up packet). A wait that runs out
// or is abandoned closes the session: the next call opens a new one.

#include <libpq-fe.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::db_p {

struct PgParameters {
    QStringList hosts;                 // one or more
    QStringList ports;                 // empty, one for all, or one per host
    std::vector<std::pair<std::string, std::string>> keywords; // libpq's, UTF-8
    int connectTimeout = 5;            // seconds per host
    int commandTimeout = 5;            // seconds per statement
    QStringList secrets;               // for scrubbing libpq's texts
};

// What a connect or a statement failed with: libpq's text (scrubbed), and
// whether the session is gone (so the connection closes) and whether the
// deadline or the caller ended it.
struct PgFailure {
    QString text;
    bool lost = false;
    bool timedOut = false;
};

class PgSession {
public:
    // Raises PgFailure naming each host tried and why.
    static std::unique_ptr<PgSession> connect(const PgParameters& p);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    PGconn* conn() const { return conn_; }
    bool alive() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    // Runs one statement; the result is the caller's (PQclear). Raises
    // PgFailure; a result with an error status is returned as it is.
    PGresult* exec(const char* sql, int n, const char* const* values, const int* lengths);

private:
    explicit PgSession(PGconn* c, const PgParameters& p) : conn_(c), p_(p) {}
    void close();
    [[noreturn]] void lose(const QString& why, bool timedOut);
    PGconn* conn_;
    PgParameters p_;
};

} // namespace zel::db_p
