#include "platform/db/TADOConnection.h"

#include "platform/core/Win1252.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOQuery.h"
#include "platform/os/Os.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace zel {
namespace {

std::atomic<quint64> proximoNome{0};

QString nome(const QObject* o) {
    return o->objectName().isEmpty() ? QStringLiteral("the connection") : o->objectName();
}

} // namespace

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
    if (open_)
        return;
    requireApplication();
    if (BeforeConnect)
        BeforeConnect(this);
    ProviderSettings s = resolveSettings();
    const QString name = QStringLiteral("zel.TADOConnection.%1.%2").arg(++proximoNome).arg(objectName());
    openSession(s, name);
    adoptSession(std::move(s), name);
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
    return ProviderTable::resolve(cs, Provider, Mode, QString::fromStdString(PastaEstacao()));
}

void TADOConnection::openSession(const ProviderSettings& s, const QString& name) {
    QString erro;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, name);
        db.setDatabaseName(s.databaseName);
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
            db_ = db;
            return;
        }
        erro = db.lastError().text();
        if (erro.trimmed().isEmpty())
            erro = QStringLiteral("the driver gave no reason");
    }
    QSqlDatabase::removeDatabase(name);
    throw EADOError(paraWin1252(scrubSecrets(
                        QStringLiteral("cannot connect to %1: %2").arg(s.describe(), erro.trimmed()), s.secrets)),
                    false);
}

void TADOConnection::adoptSession(ProviderSettings&& s, const QString& name) {
    connectionName_ = name;
    settings_ = std::move(s);
    secrets_ = settings_.secrets;
    thread_ = QThread::currentThread();
    open_ = true;
    ++generation_;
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
    for (TADOQuery* q : queries_)
        q->releaseStatement();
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
    const QString oQue = QStringLiteral("run a statement on %1").arg(nome(this));
    checkUsable(oQue);
    QSqlError erro;
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return;
        erro = q.lastError();
    }
    const bool perdida = closeIfLost();
    QString texto = QStringLiteral("cannot %1: %2").arg(oQue, erro.text().trimmed());
    if (perdida)
        texto += QStringLiteral(" (the connection was lost and has been closed)");
    throw EADOError(paraWin1252(scrub(texto)), perdida);
}

Engine TADOConnection::engine() const {
    checkUsable(QStringLiteral("tell the database engine"));
    return settings_.engine;
}

QSqlDatabase TADOConnection::database() const { return db_; }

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
    if (!open_)
        return true;
    // Qt's SQLite driver reports every failed step as a connection error,
    // so the error's type cannot be trusted.
    bool perdida = false;
    if (!settings_.probeSql.isEmpty()) {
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
