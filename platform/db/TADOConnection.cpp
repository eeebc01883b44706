#include "platform/db/TADOConnection.h"

#include "platform/core/Win1252.h"
#include "platform/db/CallBound.h"
#include "platform/db/Cursor_p.h"
#include "platform/db/PgSession_p.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOQuery.h"
#include "platform/os/File.h"
#include "platform/os/Os.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <exception>
#include <sqlite3.h>
#include <sys/stat.h>

namespace zel {
namespace {

std::atomic<quint64> nextName{0};

QString nameOf(const QObject* o) {
    return o->objectName().isEmpty() ? QStringLiteral("the connection") : o->objectName();
}

// SQLite opens a FIFO and then waits on it for good, and takes a device
// for a database: what is there must be a regular file (or nothing yet).
QString notRegular(const QString& path) {
    struct stat st {};
    if (fileCalls().stat(path.toUtf8().constData(), &st) != 0)
        return {};
    return QString::fromStdString(notRegularReason(st.st_mode));
}

// SQLite's busy wait, the connection's own: a lock held elsewhere is waited
// for until the call's deadline, or outside a bounded call the Command
// Timeout from the first refusal; an abandoned call stops at once
// (sqlite3_interrupt does not end a busy wait). arg: the Command Timeout.
int busyWait(void* arg, int busyCount) {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point waitStart;
    if (busyCount == 0)
        waitStart = Clock::now();
    const CallBound* b = currentCallBound();
    if (b && b->abandoned())
        return 0;
    Clock::time_point waitUntil = waitStart + std::chrono::seconds(reinterpret_cast<std::intptr_t>(arg));
    if (b)
        waitUntil = std::min(waitUntil, b->deadline());
    const auto remainingMs = std::chrono::duration_cast<std::chrono::milliseconds>(waitUntil - Clock::now()).count();
    if (remainingMs <= 0)
        return 0;
    pollfd acorda{b ? b->wakeFd() : -1, POLLIN, 0};
    if (b && b->abandoned())
        return 0;
    ::poll(&acorda, 1, int(std::min<long long>(remainingMs, busyCount < 10 ? 2 : 20)));
    return (acorda.revents & POLLIN) ? 0 : 1;
}

// A statement of a call that ran out or was abandoned stops between steps.
int progresso(void*) {
    const CallBound* b = currentCallBound();
    return b && (b->abandoned() || b->expired()) ? 1 : 0;
}

// Qt's ODBC driver takes a string with neither DRIVER= nor SERVER= in it
// for a bare data source name and puts "DSN=" before all of it ("DSN=DSN=x",
// a source no odbc.ini has): such a string goes to it with the name bare.
QString qtDatabaseName(const ProviderSettings& s) {
    const QString& n = s.databaseName;
    if (s.driver != u"QODBC" || s.dsn.isEmpty() || n.contains(u"DRIVER=", Qt::CaseInsensitive) ||
        n.contains(u"SERVER=", Qt::CaseInsensitive) || !n.startsWith(u"DSN=", Qt::CaseInsensitive))
        return n;
    return n.mid(4);
}

sqlite3* handleSqlite(const QSqlDatabase& db) {
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

// What SQLite's "attempt to write a readonly database" stands for when a
// read-only connection meets what a writer left: the text for the last
// error of the handle, or nothing when it was another.
QString readOnlyReason(sqlite3* h, const QString& path) {
    switch (h ? sqlite3_extended_errcode(h) : 0) {
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("the file holds an unfinished transaction (a program stopped while it "
                              "wrote it) that must be rolled back, which a read-only connection "
                              "cannot do: open %1 once with a program that may write it")
            .arg(path);
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("it is a WAL-mode database, which needs its shared-memory file %1-shm "
                              "and write-ahead log %1-wal, and this user may not create or write "
                              "them (%2): let the station's user write the folder, or turn WAL off")
            .arg(path, QString::fromUtf8(sqlite3_errmsg(h)));
    default:
        return {};
    }
}

// SQLite says the above only at the first statement that reads: the schema
// is read once at connect, so that the connect itself says it.
QString sqliteRead(const QSqlDatabase& db, const QString& path) {
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return {};
    }
    sqlite3* h = handleSqlite(db);
    const QString reason = readOnlyReason(h, path);
    if (!reason.isEmpty())
        return reason;
    return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("unknown error");
}

} // namespace

void runOnThreadOf(QObject* o, const std::function<void()>& f) {
    QThread* t = o->thread();
    if (t == QThread::currentThread() || !t || !t->isRunning() || t->isFinished()) {
        f();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        o,
        [&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

TADOConnection::TADOConnection(QObject* owner) : QObject(owner) {}

TADOConnection::~TADOConnection() {
    Close();
    for (TADOQuery* q : queries_)
        q->connection_ = nullptr;
}

void TADOConnection::SetConnected(bool value) {
    if (value)
        Open();
    else
        Close();
}

void TADOConnection::Open() {
    runOnThreadOf(this, [this] { openHere(); });
}

void TADOConnection::openHere() {
    if (open_)
        return;
    requireApplication();
    if (BeforeConnect)
        BeforeConnect(this);
    ProviderSettings s = resolveSettings();
    const QString name = QStringLiteral("zel.TADOConnection.%1.%2").arg(++nextName).arg(objectName());
    openSession(s, name);
    adoptSession(std::move(s), name);
    prepareSession();
    runAfterConnect();
}

void TADOConnection::requireApplication() const {
    if (!QCoreApplication::instance())
        throw EADOError("cannot connect " + toWin1252(nameOf(this)) +
                            ": Qt's database drivers need an application object (QCoreApplication) "
                            "in the process",
                        false);
}

ProviderSettings TADOConnection::resolveSettings() const {
    zel::ConnectionString cs;
    try {
        cs = zel::ConnectionString::parse(ConnectionString);
    } catch (const EDatabaseError& e) {
        throw EADOError("cannot connect " + toWin1252(nameOf(this)) + ": " + e.what(), false);
    }
    return ProviderTable::resolve(cs, Provider, Mode, QString::fromStdString(StationFolder()), !LibpqSession);
}

void TADOConnection::openSession(const ProviderSettings& s, const QString& name) {
    if (s.engine == Engine::PostgreSQL && LibpqSession) {
        db_p::PgParameters p;
        p.hosts = s.hosts;
        p.ports = s.ports;
        for (const auto& [k, v] : s.libpq)
            p.keywords.emplace_back(k.toStdString(), v.toStdString());
        p.connectTimeout = s.connectTimeout;
        p.commandTimeout = s.commandTimeout;
        p.secrets = s.secrets;
        try {
            pg_ = db_p::PgSession::connect(p);
            return;
        } catch (const db_p::PgFailure& f) {
            throw EADOError(toWin1252(QStringLiteral("cannot connect to %1: %2").arg(s.describe(), f.text)), false,
                            f.timedOut);
        }
    }
    QString error = s.engine == Engine::SQLite ? notRegular(s.databaseName) : QString();
    if (error.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, name);
        db.setDatabaseName(qtDatabaseName(s));
        if (!s.host.isEmpty())
            db.setHostName(s.host);
        if (s.port > 0)
            db.setPort(s.port);
        if (!s.user.isEmpty())
            db.setUserName(s.user);
        if (!s.password.isEmpty())
            db.setPassword(s.password);
        db.setConnectOptions(s.options);
        if (db.open()) {
            if (s.engine == Engine::SQLite)
                if (sqlite3* h = handleSqlite(db)) {
                    sqlite3_busy_handler(h, &busyWait,
                                         reinterpret_cast<void*>(std::intptr_t(s.commandTimeout)));
                    sqlite3_progress_handler(h, 1000, &progresso, nullptr);
                }
            error = s.engine == Engine::SQLite ? sqliteRead(db, s.databaseName) : QString();
            if (error.isEmpty()) {
                db_ = db;
                return;
            }
            db.close();
        } else {
            // Only the driver's text can quote the password: the rest is
            // built from the settings, which leave it out.
            error = scrubSecrets(db.lastError().text().trimmed(), s.secrets);
            if (error.isEmpty())
                error = QStringLiteral("the driver gave no reason");
            else if (s.engine == Engine::Odbc && !s.dsn.isEmpty() &&
                     error.contains(u"Data source name not found", Qt::CaseInsensitive))
                error = scrubSecrets(QStringLiteral("there is no ODBC data source named \"%1\" (odbcinst -q -s lists "
                                                   "them; ODBCINI and ODBCSYSINI say where odbc.ini is): %2")
                                        .arg(s.dsn, error),
                                    s.secrets);
        }
    }
    QSqlDatabase::removeDatabase(name);
    throw EADOError(toWin1252(QStringLiteral("cannot connect to %1: %2").arg(s.describe(), error)), false);
}

void TADOConnection::adoptSession(ProviderSettings&& s, const QString& name) {
    connectionName_ = name;
    settings_ = std::move(s);
    secrets_ = settings_.secrets;
    thread_ = QThread::currentThread();
    open_ = true;
    ++generation_;
}

void TADOConnection::prepareSession() {
    if (!pg_)
        return;
    try {
        db_p::prepareSession(*pg_);
    } catch (const db_p::CursorError& e) {
        Close();
        throw EADOError(toWin1252(scrub(QStringLiteral("cannot connect to %1: %2").arg(settings_.describe(), e.text))),
                        false, e.timedOut);
    }
}

void TADOConnection::runAfterConnect() {
    if (!AfterConnect)
        return;
    // A session that could not be prepared for the queries is not left
    // open: the queries would behave differently on it.
    try {
        AfterConnect(this);
    } catch (...) {
        Close();
        throw;
    }
}

void TADOConnection::Close() {
    runOnThreadOf(this, [this] { closeHere(); });
}

void TADOConnection::closeHere() {
    for (TADOQuery* q : queries_)
        q->releaseStatement();
    pg_.reset();
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    connectionName_.clear();
    open_ = false;
    thread_ = nullptr;
}

bool TADOConnection::usable() const { return open_ && QThread::currentThread() == thread_; }

void TADOConnection::checkUsable(const QString& what) const {
    if (!open_)
        throw EADOError(toWin1252(QStringLiteral("cannot %1: %2 is not open").arg(what, nameOf(this))), false);
    if (QThread::currentThread() != thread_)
        throw EADOError(toWin1252(QStringLiteral("cannot %1: %2 belongs to another thread")
                                        .arg(what, nameOf(this))),
                        false);
}

void TADOConnection::Execute(const QString& sql) {
    runOnThreadOf(this, [&] { executeHere(sql); });
}

void TADOConnection::executeHere(const QString& sql) {
    const QString action = QStringLiteral("run a statement on %1").arg(nameOf(this));
    checkUsable(action);
    if (pg_) {
        QString error;
        bool ranOutOfTime = false;
        try {
            const QByteArray u = sql.toUtf8();
            PGresult* r = pg_->exec(u.constData(), 0, nullptr, nullptr);
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        } catch (const db_p::PgFailure& f) {
            error = f.text;
            ranOutOfTime = f.timedOut;
        }
        if (error.isEmpty())
            return;
        const bool lost = closeIfLost();
        QString message = QStringLiteral("cannot %1: %2").arg(action, scrub(error));
        if (lost)
            message += QStringLiteral(" (the connection was lost and has been closed)");
        throw EADOError(toWin1252(message), lost, ranOutOfTime);
    }
    QSqlError error;
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return;
        error = q.lastError();
    }
    const bool lost = closeIfLost();
    QString message = QStringLiteral("cannot %1: %2").arg(action, driverText(error.text().trimmed()));
    if (lost)
        message += QStringLiteral(" (the connection was lost and has been closed)");
    throw EADOError(toWin1252(message), lost);
}

Engine TADOConnection::engine() const {
    checkUsable(QStringLiteral("tell the database engine"));
    return settings_.engine;
}

QSqlDatabase TADOConnection::database() const { return db_; }

QString TADOConnection::driverText(const QString& text) const {
    return sqliteReason_.isEmpty() ? scrub(text) : sqliteReason_;
}

QString TADOConnection::scrub(const QString& text) const {
    // The string of the next connect may already hold other secrets.
    QStringList s = secrets_;
    try {
        s << zel::ConnectionString::parse(ConnectionString).secrets();
    } catch (const EDatabaseError&) {
    }
    return scrubSecrets(text, s);
}

bool TADOConnection::closeIfLost() {
    sqliteReason_.clear();
    if (!open_)
        return true;
    // A writer may have died mid-transaction since the connect: the
    // statement's own error, before the probe below replaces it.
    if (settings_.engine == Engine::SQLite)
        sqliteReason_ = readOnlyReason(handleSqlite(db_), settings_.databaseName);
    // Qt's SQLite driver reports every failed step as a connection error,
    // so the error's type cannot be trusted.
    bool lost = false;
    if (pg_ || (settings_.engine == Engine::PostgreSQL && LibpqSession)) {
        // libpq knows without asking the server
        lost = !pg_ || !pg_->alive();
    } else if (!settings_.probeSql.isEmpty()) {
        QSqlQuery probe(db_);
        lost = !probe.exec(settings_.probeSql);
    }
    if (lost)
        Close();
    return lost;
}

void TADOConnection::attach(TADOQuery* q) {
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void TADOConnection::detach(TADOQuery* q) { std::erase(queries_, q); }

} // namespace zel
