#pragma once
// The platform's database connection over Qt SQL. The connection string is
// read at each connect (after BeforeConnect has had its chance to set it),
// turned into a Qt SQL driver and settings through the provider table, and
// AfterConnect runs once the session is up. Each connection owns a Qt SQL
// connection of its own name, used only from the thread that opened it.
//
// A command that fails because the session is gone (a server restart, a
// dropped link) closes the connection, so that the next connect starts
// afresh instead of every later command failing on a dead session. A
// failure of the command itself (bad SQL, a missing table) leaves a healthy
// connection open.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"
#include "platform/db/ProviderTable.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace zel {

class TADOQuery;
namespace db_p { class PgSession; }

// Runs f on the thread o lives on and waits for it (at once when that is
// this thread, or a thread that no longer runs); what f raises is raised here.
ZELPLATAFORMA_EXPORT void runOnThreadOf(QObject* o, const std::function<void()>& f);

class ZELPLATAFORMA_EXPORT TADOConnection : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TADOConnection(QObject* owner = nullptr);
    ~TADOConnection() override;

    // Read at every connect. Its Provider key names the engine; without one,
    // Provider below applies.
    QString ConnectionString;
    QString Provider;
    bool LoginPrompt = false;  // no prompt is ever shown; kept as designed
    ConnectMode Mode = ConnectMode::Read;
    // PostgreSQL on libpq itself rather than Qt's driver: every wait bounded
    // by the call (CallBound) and the string's time-outs, and no statement
    // but the work's own. database() is then not valid on PostgreSQL.
    bool LibpqSession = false;
    TNotifyEvent BeforeConnect;
    TNotifyEvent AfterConnect;

    bool Connected() const { return open_; }
    // Setting it true runs the connect when closed, and does nothing when
    // open already; false closes. The session belongs to the thread the
    // connection object lives on: called from another, these run there and
    // wait for it.
    void SetConnected(bool value);
    void Open();
    void Close();

    // Runs one statement that returns no rows (session settings, DDL).
    void Execute(const QString& sql);

    // The engine and settings of the open session.
    Engine engine() const;
    const ProviderSettings& settings() const { return settings_; }
    // The Qt SQL connection; valid while connected.
    QSqlDatabase database() const;
    // How many times the connection has been opened: a statement prepared on
    // an earlier session is prepared again.
    quint64 generation() const { return generation_; }

    // A driver's text with the secrets of the connection string masked
    // where it quotes them (scrubSecrets).
    QString scrub(const QString& text) const;

    // After a failed command: decides whether the session is gone (a
    // trivial statement fails too; the drivers' error types do not tell) and
    // then closes the connection. True when it did.
    bool closeIfLost();
    // The reason of the command that failed, for its message, after
    // closeIfLost: the driver's text masked (scrub), or on SQLite what a
    // read-only connection found a writer left (an unfinished transaction,
    // a WAL database it may not open).
    QString driverText(const QString& text) const;

    // Raises unless the connection is open and used from its own thread.
    void checkUsable(const QString& what) const;
    bool usable() const;

private:
    friend class TADOQuery;
    void attach(TADOQuery* q);
    void detach(TADOQuery* q);
    void openHere();
    void closeHere();
    void executeHere(const QString& sql);
    // The steps of Open.
    void requireApplication() const;
    ProviderSettings resolveSettings() const;
    void openSession(const ProviderSettings& s, const QString& name);
    void adoptSession(ProviderSettings&& s, const QString& name);
    void prepareSession();
    void runAfterConnect();

    bool open_ = false;
    quint64 generation_ = 0;
    QString connectionName_;
    QSqlDatabase db_;
    std::unique_ptr<db_p::PgSession> pg_;
    ProviderSettings settings_;
    QStringList secrets_;
    QString sqliteReason_; // closeIfLost's finding, for driverText
    QThread* thread_ = nullptr;
    std::vector<TADOQuery*> queries_;
};

} // namespace zel
