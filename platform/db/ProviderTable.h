#pragma once
// The provider table: what a connection string's Provider names, turned into
// the Qt SQL driver and the settings that open it.
//
//   SQLite                     QSQLITE  Data Source (file; relative to the station folder)
//   PostgreSQL                 QPSQL    Data Source or Host, Port, Initial Catalog or
//                                       Database, User ID, Password, Connect Timeout
//   MSDAORA, OraOLEDB.Oracle   QOCI when installed, else QODBC with Driver (the
//                                       ODBC driver's name); Data Source, User ID, Password
//   MSDASQL                    QODBC    the rest of the string is the ODBC one

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionString.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zel {

enum class Engine { SQLite, PostgreSQL, Oracle, Odbc };

// How a connection opens its database. The module only reads; the database
// tool writes, and may create a new SQLite file.
enum class ConnectMode { Read, ReadWrite };

struct ZELPLATAFORMA_EXPORT ProviderSettings {
    Engine engine = Engine::SQLite;
    QString provider;     // as the string (or the default) names it
    QString driver;       // QSQLITE, QPSQL, QOCI, QODBC
    QString databaseName;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;      // QSqlDatabase::setConnectOptions
    QString probeSql;     // answered only by a live session
    QStringList secrets;  // every secret of the string, for scrubbing texts
    QString source;       // ODBC: the keys that say which database, for describe
    QString dsn;          // ODBC: the data source's name (DSN, or ADO's Data Source)
    int connectTimeout = 5; // seconds for each host (at least 2, as libpq counts it)
    int commandTimeout = 5; // seconds for a statement
    // PostgreSQL: the hosts in order, their ports (none, one for all, or one
    // each), and the rest of the session's settings as libpq's keywords.
    QStringList hosts;
    QStringList ports;
    std::vector<std::pair<QString, QString>> libpq;

    // For error texts: the engine and where it lies, never a password.
    QString describe() const;
};

class ZELPLATAFORMA_EXPORT ProviderTable {
public:
    // Raises EDatabaseError for an unknown provider, a driver that is not
    // installed, a missing or malformed key, or (reading) a SQLite file that
    // does not exist.
    // qtDriver false: PostgreSQL is reached through libpq itself (the
    // settings' libpq keywords), and Qt's driver is not needed.
    static ProviderSettings resolve(const ConnectionString& cs, const QString& defaultProvider,
                                    ConnectMode mode, const QString& baseDir, bool qtDriver = true);
    static Engine engineOf(const QString& provider); // raises for an unknown one

    // A call's whole bound, in ms: (hosts x Connect Timeout) + Command
    // Timeout. A string whose keys do not read gets the defaults' (its
    // call fails at once anyway).
    static int callBudgetMs(const ConnectionString& cs);
    static constexpr int kDefaultConnectTimeout = 5;
    static constexpr int kDefaultCommandTimeout = 5;
};

} // namespace zel
