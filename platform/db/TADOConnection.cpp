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

std::atomic<quint64> proximoNome{0};

QString nome(const QObject* o) {
    return o->objectName().isEmpty() ? QStringLiteral("the connection") : o->objectName();
}

// SQLite opens a FIFO and then waits on it for good, and takes a device
// for a database: what is there must be a regular file (or nothing yet).
QString naoRegular(const QString& caminho) {
    struct stat st {};
    if (fileCalls().stat(caminho.toUtf8().constData(), &st) != 0)
        return {};
    return QString::fromStdString(notRegularReason(st.st_mode));
}

// SQLite's busy wait, the connection's own: a lock held elsewhere is waited
// for until the call's deadline, or outside a bounded call the Command
// Timeout from the first refusal; an abandoned call stops at once
// (sqlite3_interrupt does not end a busy wait). arg: the Command Timeout.
int esperaOcupado(void* arg, int vezes) {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point inicio;
    if (vezes == 0)
        inicio = Clock::now();
    const CallBound* b = currentCallBound();
    if (b && b->abandoned())
        return 0;
    Clock::time_point ate = inicio + std::chrono::seconds(reinterpret_cast<std::intptr_t>(arg));
    if (b)
        ate = std::min(ate, b->deadline());
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(ate - Clock::now()).count();
    if (falta <= 0)
        return 0;
    pollfd acorda{b ? b->wakeFd() : -1, POLLIN, 0};
    ::poll(&acorda, 1, int(std::min<long long>(falta, vezes < 10 ? 2 : 20)));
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
QString nomeParaQt(const ProviderSettings& s) {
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
QString motivoSomenteLeitura(sqlite3* h, const QString& caminho) {
    switch (h ? sqlite3_extended_errcode(h) : 0) {
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("the file holds an unfinished transaction (a program stopped while it "
                              "wrote it) that must be rolled back, which a read-only connection "
                              "cannot do: open %1 once with a program that may write it")
            .arg(caminho);
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("it is a WAL-mode database, which needs its shared-memory file %1-shm "
                              "and write-ahead log %1-wal, and this user may not create or write "
                              "them (%2): let the station's user write the folder, or turn WAL off")
            .arg(caminho, QString::fromUtf8(sqlite3_errmsg(h)));
    default:
        return {};
    }
}

// SQLite says the above only at the first statement that reads: the schema
// is read once at connect, so that the connect itself says it.
QString leituraSqlite(const QSqlDatabase& db, const QString& caminho) {
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return {};
    }
    sqlite3* h = handleSqlite(db);
    const QString motivo = motivoSomenteLeitura(h, caminho);
    if (!motivo.isEmpty())
        return motivo;
    return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("unknown error");
}

} // namespace

void runOnThreadOf(QObject* o, const std::function<void()>& f) {
    QThread* t = o->thread();
    if (t == QThread::currentThread() || !t || !t->isRunning() || t->isFinished()) {
        f();
        return;
    }
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        o,
        [&] {
            try {
                f();
            } catch (...) {
                erro = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (erro)
        std::rethrow_exception(erro);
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
    const QString name = QStringLiteral("zel.TADOConnection.%1.%2").arg(++proximoNome).arg(objectName());
    openSession(s, name);
    adoptSession(std::move(s), name);
    prepareSession();
    runAfterConnect();
}

void TADOConnection::requireApplication() const {
    if (!QCoreApplication::instance())
        throw EADOError("cannot connect " + paraWin1252(nome(this)) +
                            ": Qt's database drivers need an application object (QCoreApplication) "
                            "in the process",
                        false);
}

ProviderSettings TADOConnection::resolveSettings() const {
    zel::ConnectionString cs;
    try {
        cs = zel::ConnectionString::parse(ConnectionString);
    } catch (const EDatabaseError& e) {
        throw EADOError("cannot connect " + paraWin1252(nome(this)) + ": " + e.what(), false);
    }
    return ProviderTable::resolve(cs, Provider, Mode, QString::fromStdString(PastaEstacao()), !LibpqSession);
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
            throw EADOError(paraWin1252(QStringLiteral("cannot connect to %1: %2").arg(s.describe(), f.text)), false,
                            f.timedOut);
        }
    }
    QString erro = s.engine == Engine::SQLite ? naoRegular(s.databaseName) : QString();
    if (erro.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, name);
        db.setDatabaseName(nomeParaQt(s));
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
                    sqlite3_busy_handler(h, &esperaOcupado,
                                         reinterpret_cast<void*>(std::intptr_t(s.commandTimeout)));
                    sqlite3_progress_handler(h, 1000, &progresso, nullptr);
                }
            erro = s.engine == Engine::SQLite ? leituraSqlite(db, s.databaseName) : QString();
            if (erro.isEmpty()) {
                db_ = db;
                return;
            }
            db.close();
        } else {
            // Only the driver's text can quote the password: the rest is
            // built from the settings, which leave it out.
            erro = scrubSecrets(db.lastError().text().trimmed(), s.secrets);
            if (erro.isEmpty())
                erro = QStringLiteral("the driver gave no reason");
            else if (s.engine == Engine::Odbc && !s.dsn.isEmpty() &&
                     erro.contains(u"Data source name not found", Qt::CaseInsensitive))
                erro = scrubSecrets(QStringLiteral("there is no ODBC data source named \"%1\" (odbcinst -q -s lists "
                                                   "them; ODBCINI and ODBCSYSINI say where odbc.ini is): %2")
                                        .arg(s.dsn, erro),
                                    s.secrets);
        }
    }
    QSqlDatabase::removeDatabase(name);
    throw EADOError(paraWin1252(QStringLiteral("cannot connect to %1: %2").arg(s.describe(), erro)), false);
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
        throw EADOError(paraWin1252(scrub(QStringLiteral("cannot connect to %1: %2").arg(settings_.describe(), e.text))),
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
        throw EADOError(paraWin1252(QStringLiteral("cannot %1: %2 is not open").arg(what, nome(this))), false);
    if (QThread::currentThread() != thread_)
        throw EADOError(paraWin1252(QStringLiteral("cannot %1: %2 belongs to another thread")
                                        .arg(what, nome(this))),
                        false);
}

void TADOConnection::Execute(const QString& sql) {
    runOnThreadOf(this, [&] { executeHere(sql); });
}

void TADOConnection::executeHere(const QString& sql) {
    const QString oQue = QStringLiteral("run a statement on %1").arg(nome(this));
    checkUsable(oQue);
    if (pg_) {
        QString erro;
        bool tempo = false;
        try {
            const QByteArray u = sql.toUtf8();
            PGresult* r = pg_->exec(u.constData(), 0, nullptr, nullptr);
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                erro = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        } catch (const db_p::PgFailure& f) {
            erro = f.text;
            tempo = f.timedOut;
        }
        if (erro.isEmpty())
            return;
        const bool perdida = closeIfLost();
        QString texto = QStringLiteral("cannot %1: %2").arg(oQue, scrub(erro));
        if (perdida)
            texto += QStringLiteral(" (the connection was lost and has been closed)");
        throw EADOError(paraWin1252(texto), perdida, tempo);
    }
    QSqlError erro;
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return;
        erro = q.lastError();
    }
    const bool perdida = closeIfLost();
    QString texto = QStringLiteral("cannot %1: %2").arg(oQue, driverText(erro.text().trimmed()));
    if (perdida)
        texto += QStringLiteral(" (the connection was lost and has been closed)");
    throw EADOError(paraWin1252(texto), perdida);
}

Engine TADOConnection::engine() const {
    checkUsable(QStringLiteral("tell the database engine"));
    return settings_.engine;
}

QSqlDatabase TADOConnection::database() const { return db_; }

QString TADOConnection::driverText(const QString& text) const {
    return motivoSqlite_.isEmpty() ? scrub(text) : motivoSqlite_;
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
    motivoSqlite_.clear();
    if (!open_)
        return true;
    // A writer may have died mid-transaction since the connect: the
    // statement's own error, before the probe below replaces it.
    if (settings_.engine == Engine::SQLite)
        motivoSqlite_ = motivoSomenteLeitura(handleSqlite(db_), settings_.databaseName);
    // Qt's SQLite driver reports every failed step as a connection error,
    // so the error's type cannot be trusted.
    bool perdida = false;
    if (pg_ || (settings_.engine == Engine::PostgreSQL && LibpqSession)) {
        // libpq knows without asking the server
        perdida = !pg_ || !pg_->alive();
    } else if (!settings_.probeSql.isEmpty()) {
        QSqlQuery sonda(db_);
        perdida = !sonda.exec(settings_.probeSql);
    }
    if (perdida)
        Close();
    return perdida;
}

void TADOConnection::attach(TADOQuery* q) {
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void TADOConnection::detach(TADOQuery* q) { std::erase(queries_, q); }

} // namespace zel
