/*
 * Turns a parsed connection string into the ProviderSettings that a connection is opened with.
 * ProviderTable::resolve reads the time-outs, picks the engine from the provider's name and hands
 * over to one builder per engine, which checks the keys and writes the driver's name, database
 * name and options. Keys that the engine does not use are then named on stderr, through a set
 * shared by the whole process. Refusals are thrown as EDatabaseError in Windows-1252, and resolve
 * scrubs the secrets from their text on the way out.
 */
#include "platform/db/ProviderTable.h"

#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <charconv>
#include <sys/stat.h>

namespace zel {
namespace {

// The texts are built in Unicode and stored as Windows-1252; resolve converts them back before it
// scrubs them.
[[noreturn]] void fail(const QString& text) { throw EDatabaseError(toWin1252(text)); }

// "MSDAORA.1" and "MSDAORA" name the same provider.
QString withoutVersion(const QString& provider) {
    // Only a numeric last part is dropped: "MSDAORA.1" becomes "MSDAORA", while "OraOLEDB.Oracle"
    // stays whole because "Oracle" is not a number.
    const qsizetype dot = provider.lastIndexOf(u'.');
    if (dot > 0) {
        bool isNumber = false;
        provider.mid(dot + 1).toInt(&isNumber);
        if (isNumber)
            return provider.left(dot);
    }
    return provider;
}

// For keys of the connection string, which follow sameKey's rules. Provider names are values and
// go through sameName, which sets aside only the case.
bool equals(const QString& a, const char* b) { return sameKey(a, QString::fromLatin1(b)); }
bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A key of whole seconds: absent, its default; 0, negative or anything but
// a number is refused, never read as "wait for ever".
int secondsSetting(const ConnectionString& cs, std::initializer_list<const char*> keyNames, int fallbackSeconds) {
    // The first name in the list that the string holds decides; the names after it are not looked
    // at, even if they are present too.
    for (const char* k : keyNames) {
        const auto v = cs.value(QString::fromLatin1(k));
        if (!v)
            continue;
        const QByteArray b = v->trimmed().toLatin1();
        int seconds = 0;
        // The whole text must be used up: " 15 " gives 15 once trimmed, "15s" stops before its end
        // and is refused, and a number too large for an int comes back as an error in ec.
        auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), seconds);
        if (b.isEmpty() || ec != std::errc() || end != b.data() + b.size() || seconds <= 0)
            fail(QStringLiteral("the connection string has the %1 \"%2\", which is not a whole number of "
                                 "seconds above 0")
                      .arg(QLatin1String(*keyNames.begin()), *v));
        return seconds;
    }
    return fallbackSeconds;
}

qsizetype hostsPg(const ConnectionString& cs) {
    // Counts the commas, so "a,b,c" gives 3. A string without a host gives 1, for the one attempt
    // on the local server.
    return cs.value({"Host", "Server", "Data Source", "Address", "Addr"}).value_or(QString()).count(u',') + 1;
}

void requireDriver(const QString& provider, const QString& driver, const char* package) {
    // Asked before anything is opened, so that the message can name the package to install and the
    // drivers that are there.
    if (QSqlDatabase::isDriverAvailable(driver))
        return;
    fail(QStringLiteral("the database provider %1 needs Qt's %2 driver, which is not installed "
                         "(Debian package %3; installed: %4)")
              .arg(provider, driver, QLatin1String(package),
                   QSqlDatabase::drivers().join(QStringLiteral(", "))));
}

int parsePort(const QString& text, const QString& provider) {
    const QByteArray b = text.trimmed().toLatin1();
    int p = 0;
    auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), p);
    // Accepts 1 to 65535 with nothing after the digits. An empty text is refused too, so "db1:" in
    // a host list is an error and not a default port.
    if (b.isEmpty() || ec != std::errc() || end != b.data() + b.size() || p < 1 || p > 65535)
        fail(QStringLiteral("the connection string for provider %1 has the Port \"%2\", "
                             "which is not a port number")
                  .arg(provider, text));
    return p;
}

// Whether a value is written in ODBC braces already, as a station's setting
// may give a driver's name: "{...}" with every "}" inside doubled. Anything
// else that starts with "{" would end early and let the rest of it read as
// further attributes.
bool keyed(const QString& v) {
    if (v.size() < 2 || !v.startsWith(u'{') || !v.endsWith(u'}'))
        return false;
    // Walks the inside, without the outer braces. In "{a}}b}" the doubled brace is one character
    // of the value and is stepped over as a pair; in "{a}b}" the single one would end the value at
    // "a", so the answer is false.
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != u'}')
            continue;
        // The second test catches "{a}}": the brace that seems to complete the pair is the closing
        // one, so the inner one stands alone.
        if (v[i + 1] != u'}' || i + 2 == v.size())
            return false;
        ++i;
    }
    return true;
}

QString braced(const QString& v) {
    QString e = v;
    // Doubling keeps an inner brace from ending the value: "a}b" becomes "{a}}b}".
    e.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + e + u'}';
}

// An ODBC attribute value: braced when it holds what would end it.
QString odbcValue(const QString& v) {
    // A value already in braces passes as it is; bracing it again would make the braces part of
    // the value. Otherwise "a;b" becomes "{a;b}", and so do values with blanks at either end,
    // which could be lost without braces.
    if (keyed(v))
        return v;
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=') ||
        v != v.trimmed())
        return braced(v);
    return v;
}

// "not a regular file (a FIFO)", as the file seam says it.
QString notRegular(const QString& path) {
    struct stat st {};
    // The file may have changed since the caller looked at it, so a stat that fails gives the
    // system's own reason; errno is read straight after the call.
    if (fileCalls().stat(path.toUtf8().constData(), &st) != 0)
        return QString::fromStdString(systemErrorText(errno));
    return QString::fromStdString(notRegularReason(st.st_mode));
}

ProviderSettings sqlite(const ConnectionString& cs, const QString& provider, ConnectMode connectMode,
                        const QString& baseDir) {
    ProviderSettings s;
    s.engine = Engine::SQLite;
    s.driver = QStringLiteral("QSQLITE");
    requireDriver(provider, s.driver, "libqt6sql6-sqlite");
    const QString dataSource = cs.value({"Data Source", "Database"}).value_or(QString());
    if (dataSource.isEmpty())
        fail(QStringLiteral("the connection string for provider %1 names no Data Source (the database file)")
                  .arg(provider));
    // A relative path is taken from baseDir, not from the process's working directory, unless
    // baseDir is empty: "data/x.db" under "/srv/app" becomes "/srv/app/data/x.db".
    const QString path = QDir::isAbsolutePath(dataSource) || baseDir.isEmpty()
                                ? dataSource
                                : QDir(baseDir).filePath(dataSource);
    s.databaseName = QDir::cleanPath(path);
    // In milliseconds: a statement that meets another connection's lock retries for up to 5 s
    // before it fails as busy.
    QStringList optionList{QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")};
    if (connectMode == ConnectMode::Read) {
        // Opened read-only: a missing file would otherwise become a new,
        // empty database and every lookup would just find nothing.
        const QFileInfo fi(s.databaseName);
        if (!fi.exists())
            fail(QStringLiteral("cannot open the database %1: the file does not exist").arg(s.databaseName));
        // A directory or a FIFO exists but is no database file; it is refused here with its kind
        // named, before the driver tries to open it.
        if (!fi.isFile())
            fail(QStringLiteral("cannot open the database %1: %2").arg(s.databaseName, notRegular(s.databaseName)));
        optionList << QStringLiteral("QSQLITE_OPEN_READONLY");
    }
    s.options = optionList.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

// libpq's TLS and host-choice settings, passed on as they are: libpq
// checks their values and names a wrong one.
constexpr std::pair<const char*, const char*> kLibpqDireto[] = {
    {"SSL Mode", "sslmode"},       {"SSL Root Cert", "sslrootcert"}, {"SSL Cert", "sslcert"},
    {"SSL Key", "sslkey"},         {"SSL CRL", "sslcrl"},            {"Target Session Attrs", "target_session_attrs"},
    {"Application Name", "application_name"},
};

ProviderSettings postgres(const ConnectionString& cs, const QString& provider, int connectSeconds, int commandSeconds,
                          bool driverQt) {
    // Both forms are filled whichever driver is chosen: options for Qt's driver, and the libpq
    // list with hosts and ports for a session on libpq itself.
    ProviderSettings s;
    s.connectTimeout = connectSeconds;
    s.commandTimeout = commandSeconds;
    s.engine = Engine::PostgreSQL;
    s.driver = driverQt ? QStringLiteral("QPSQL") : QStringLiteral("libpq");
    if (driverQt)
        requireDriver(provider, s.driver, "libqt6sql6-psql");
    const QString hostList = cs.value({"Host", "Server", "Data Source", "Address", "Addr"}).value_or(QString());
    QStringList portList;
    // Each entry of a list is checked and written back as a plain number, so " 5432, 5433" becomes
    // "5432" and "5433".
    if (auto p = cs.value({"Port"}))
        for (const QString& x : p->split(u','))
            portList << QString::number(parsePort(x, provider));
    QStringList hostPorts;
    // hostPorts gets one entry per host, empty where none was written, so that the two lists stay
    // in step by position.
    for (QString h : hostList.split(u',')) {
        h = h.trimmed();
        // "Data Source=host:port" is the usual form on the platform
        if (portList.isEmpty() && h.count(u':') == 1) {
            // Exactly one colon marks a port, so an IPv6 address such as "::1" stays whole.
            // "db1:5433" becomes host "db1" and port 5433.
            const qsizetype dp = h.indexOf(u':');
            hostPorts << QString::number(parsePort(h.mid(dp + 1), provider));
            h = h.left(dp);
        } else {
            hostPorts << QString();
        }
        // An empty name is accepted only alone, where it means the local server. In a list it
        // would send one of the attempts there unasked.
        if (h.isEmpty() && hostList.contains(u','))
            fail(QStringLiteral("the connection string for provider %1 has an empty host in its list \"%2\"")
                      .arg(provider, hostList));
        s.hosts << h;
    }
    // As soon as one host carries a port, the others need one too, since ports are matched by
    // position: "db1:5433,db2" gives 5433 and 5432. When none has one the list stays empty and
    // libpq uses its default.
    if (portList.isEmpty() && !hostPorts.join(QString()).isEmpty()) {
        for (QString& x : hostPorts)
            if (x.isEmpty())
                x = QStringLiteral("5432");
        portList = hostPorts;
    }
    if (portList.size() > 1 && portList.size() != s.hosts.size())
        fail(QStringLiteral("the connection string for provider %1 has %2 ports for %3 hosts: give one port for "
                             "all, or one for each host")
                  .arg(provider)
                  .arg(portList.size())
                  .arg(s.hosts.size()));
    s.ports = portList;
    s.host = s.hosts.join(u',');
    // Set only when one port serves all hosts; describe() leaves the port out while this is not
    // above 0.
    if (portList.size() == 1)
        s.port = portList[0].toInt();
    s.databaseName = cs.value({"Database", "Initial Catalog", "dbname"}).value_or(QString());
    s.user = cs.value({"User ID", "UID", "User"}).value_or(QString());
    s.password = cs.value({"Password", "PWD"}).value_or(QString());
    // Qt's driver: a blocking connect with libpq's own time-out.
    s.options = QStringLiteral("connect_timeout=%1").arg(s.connectTimeout);
    s.probeSql = QStringLiteral("SELECT 1");

    // On libpq itself: the same, and the bounds of a session on a network
    // that may vanish without a word (keepalives, tcp_user_timeout), the
    // statement's time-out in the start-up packet.
    auto poe = [&](const char* k, const QString& v) {
        // An empty value is left out, so libpq applies its own default for that keyword. Host and
        // port are not in this list: they stay in hosts and ports, because each host is tried by a
        // connect of its own.
        if (!v.isEmpty())
            s.libpq.emplace_back(QString::fromLatin1(k), v);
    };
    poe("dbname", s.databaseName);
    poe("user", s.user);
    poe("password", s.password);
    poe("connect_timeout", QString::number(s.connectTimeout));
    // The server reads this in milliseconds: 5 s becomes 5000. The product is made in 64 bits
    // because a large number of seconds would overflow an int.
    poe("options", QStringLiteral("-c statement_timeout=%1").arg(qint64(s.commandTimeout) * 1000));
    poe("keepalives", QStringLiteral("1"));
    // With a connect time-out of 5 s, the first probe goes out after 5 s of silence, then one each
    // second, and 5 unanswered ones end the link: about 10 s in all.
    poe("keepalives_idle", QString::number(s.connectTimeout));
    poe("keepalives_interval", QStringLiteral("1"));
    poe("keepalives_count", QString::number(std::max(2, s.connectTimeout)));
    // a little past the connect's own deadline, so that ours normally ends
    // the wait and says so
    poe("tcp_user_timeout", QString::number(qint64(s.connectTimeout) * 1000 + 1000));
    for (const auto& [key, libpq] : kLibpqDireto)
        if (auto v = cs.value(QString::fromLatin1(key)))
            poe(libpq, v->trimmed());
    return s;
}

ProviderSettings oracle(const ConnectionString& cs, const QString& provider) {
    ProviderSettings s;
    s.engine = Engine::Oracle;
    s.user = cs.value({"User ID", "UID", "User"}).value_or(QString());
    s.password = cs.value({"Password", "PWD"}).value_or(QString());
    const QString dataSource = cs.value({"Data Source", "DBQ"}).value_or(QString());
    s.probeSql = QStringLiteral("SELECT 1 FROM DUAL");
    // Oracle's own driver is preferred. ODBC is the fallback, and only when the string names an
    // ODBC driver, as there is no default name to assume.
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        s.driver = QStringLiteral("QOCI");
        // QOCI takes the net service name or host:port/service as it is.
        s.databaseName = dataSource;
        return s;
    }
    const QString driverOdbc = cs.value({"Driver"}).value_or(QString());
    if (driverOdbc.isEmpty())
        fail(QStringLiteral("the database provider %1 needs Qt's QOCI driver, which is not installed, "
                             "or Qt's QODBC driver with an Oracle ODBC driver named by the key Driver "
                             "of the connection string")
                  .arg(provider));
    s.driver = QStringLiteral("QODBC");
    requireDriver(provider, s.driver, "libqt6sql6-odbc");
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a "%2" inside the driver's name would be replaced as well. The driver's name is put in
    // braces even when nothing in it demands them.
    QString odbc = QStringLiteral("DRIVER=%1;DBQ=%2").arg(
        keyed(driverOdbc) ? driverOdbc : braced(driverOdbc), odbcValue(dataSource));
    if (!s.user.isEmpty())
        odbc += QStringLiteral(";UID=") + odbcValue(s.user);
    if (!s.password.isEmpty())
        odbc += QStringLiteral(";PWD=") + odbcValue(s.password);
    s.databaseName = odbc;
    // already in the ODBC string: QODBC would otherwise add them again
    s.user.clear();
    s.password.clear();
    return s;
}

ProviderSettings odbc(const ConnectionString& cs, const QString& provider, int connectSeconds) {
    ProviderSettings s;
    s.engine = Engine::Odbc;
    s.driver = QStringLiteral("QODBC");
    requireDriver(provider, s.driver, "libqt6sql6-odbc");
    s.connectTimeout = connectSeconds;
    QStringList parts, dataSource;
    bool hasDsn = false;
    // Rebuilds the string in the order of its pairs, with ADO's names turned into ODBC's:
    // "Provider=MSDASQL;Data Source=Shop;User ID=ana" becomes "DSN=Shop;UID=ana".
    for (const auto& [k, v] : cs.pairs()) {
        // These are not the ODBC driver's keys. The time-outs among them reach it by other ways,
        // such as the login time-out in options.
        if (equals(k, "Provider") || ProviderTable::isPlatformKey(k) || ProviderTable::isIgnoredAdoKey(k))
            continue;
        QString key = k;
        if (equals(k, "User ID"))
            key = QStringLiteral("UID");
        else if (equals(k, "Password"))
            key = QStringLiteral("PWD");
        else if (equals(k, "Data Source") || equals(k, "DSN"))
            key = QStringLiteral("DSN"); // ADO's name for the data source
        // Collects only the keys that say where the database is. describe() shows this text in
        // place of databaseName, which may hold UID and PWD.
        for (const char* where : {"DSN", "Driver", "Server", "Servername", "Port", "Database"})
            if (equals(key, where))
                dataSource << key + u'=' + v;
        if (key == u"DSN") {
            if (!hasDsn)
                s.dsn = v; // the first one names it
            hasDsn = true;
            continue;
        }
        parts << key + u'=' + odbcValue(v);
    }
    if (parts.isEmpty() && s.dsn.isEmpty())
        fail(QStringLiteral("the connection string for provider %1 holds no ODBC connection string").arg(provider));
    if (hasDsn)
        parts.prepend(QStringLiteral("DSN=") + odbcValue(s.dsn));
    // ODBC's own bound on the login; the statement's is set on each
    // statement (Command Timeout).
    s.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(s.connectTimeout);
    s.databaseName = parts.join(u';');
    s.source = dataSource.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

// The keys each provider reads.
bool keyUsed(Engine e, const QString& k) {
    auto oneOf = [&](std::initializer_list<const char*> l) {
        for (const char* c : l)
            if (equals(k, c))
                return true;
        return false;
    };
    // These lists must follow the keys that the builders above read: a key read there but missing
    // here would take effect and still be reported as ignored.
    switch (e) {
    case Engine::SQLite: return oneOf({"Data Source", "Database"});
    case Engine::PostgreSQL: {
        for (const auto& [key, libpq] : kLibpqDireto)
            if (equals(k, key))
                return true;
        return oneOf({"Host", "Server", "Data Source", "Address", "Addr", "Port", "Database", "Initial Catalog", "dbname",
                   "User ID", "UID", "User", "Password", "PWD"});
    }
    case Engine::Oracle: return oneOf({"Data Source", "DBQ", "Driver", "User ID", "UID", "User", "Password", "PWD"});
    case Engine::Odbc: return true; // the rest of the string is the ODBC driver's
    }
    return false;
}

} // namespace

void reportUnusedKeys(const ConnectionString& cs, Engine e, const QString& provider) {
    // Named once per process; a process fed endless new keys stops naming
    // them rather than remember them all.
    constexpr std::size_t kMaximo = 64;
    // Shared by all threads of the process, hence the mutex. It guards the set only; the message
    // is written after the lock is released.
    static std::mutex m;
    static std::set<QString> ditas;
    for (const auto& [k, v] : cs.pairs()) {
        if (equals(k, "Provider") || ProviderTable::isPlatformKey(k) || ProviderTable::isIgnoredAdoKey(k) ||
            keyUsed(e, k))
            continue;
        QString keyName = k.simplified();
        {
            std::lock_guard l(m);
            // Above the limit means that the marker for a full set is in, so the last notice has
            // been given and nothing more is named.
            if (ditas.size() > kMaximo)
                return;
            // Spellings of one key are named once: "Foo Bar", "foo_bar" and "FOOBAR" all fold to
            // "foobar".
            QString foldedKey = keyName.toCaseFolded();
            foldedKey.remove(u' ');
            foldedKey.remove(u'_');
            // With 64 keys remembered, the next unused key adds the empty marker, which makes 65,
            // and prints this last notice in place of its own name.
            if (ditas.size() == kMaximo) {
                ditas.insert(QString()); // full
                std::fputs("zel: further unused keys of connection strings are not named\n", stderr);
                return;
            }
            if (!ditas.insert(foldedKey).second)
                continue;
        }
        // The key comes from the string as it was written and may hold part of a secret, so the
        // finished line is scrubbed before it is printed.
        const QByteArray t = scrubSecrets(QStringLiteral("zel: the connection string's key \"%1\" is not used by "
                                                         "the provider %2; it is ignored\n")
                                              .arg(keyName, provider),
                                          cs.secrets())
                                 .toLocal8Bit();
        std::fwrite(t.constData(), 1, std::size_t(t.size()), stderr);
    }
}

QString ProviderSettings::describe() const {
    // For messages. Where databaseName is an ODBC string it is not shown, since the user and
    // password are written into it; Oracle through ODBC gets a fixed text instead.
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("the SQLite database %1").arg(databaseName);
    case Engine::PostgreSQL: {
        // The host may be the whole list, such as "db1,db2". A port follows only when one was
        // given for all of them.
        QString where = host.isEmpty() ? QStringLiteral("the local server") : host;
        if (port > 0)
            where += u':' + QString::number(port);
        return QStringLiteral("the PostgreSQL database %1 on %2")
            .arg(databaseName.isEmpty() ? QStringLiteral("(default)") : databaseName, where);
    }
    case Engine::Oracle:
        return driver == u"QOCI"
                   ? QStringLiteral("the Oracle database %1").arg(databaseName)
                   : QStringLiteral("the Oracle database (through ODBC)");
    case Engine::Odbc:
        return source.isEmpty() ? QStringLiteral("the ODBC data source")
                                : QStringLiteral("the ODBC data source %1").arg(source);
    }
    return {};
}

Engine ProviderTable::engineOf(const QString& provider) {
    // The version is dropped first, so "MSDAORA.1" and "MSDAORA" reach the same case, as would
    // "SQLite.3" and "SQLite". The error below quotes the name as it was given.
    const QString p = withoutVersion(provider.trimmed());
    if (sameName(p, "SQLite") || sameName(p, "SQLite3"))
        return Engine::SQLite;
    if (sameName(p, "PostgreSQL") || sameName(p, "Postgres"))
        return Engine::PostgreSQL;
    if (sameName(p, "MSDAORA") || sameName(p, "OraOLEDB.Oracle"))
        return Engine::Oracle;
    if (sameName(p, "MSDASQL"))
        return Engine::Odbc;
    if (p.isEmpty())
        fail(QStringLiteral("the connection string names no database Provider"));
    fail(QStringLiteral("unknown database provider \"%1\" (known: SQLite, PostgreSQL, MSDAORA.1, "
                         "OraOLEDB.Oracle, MSDASQL)")
              .arg(provider));
}

void reportUnusedKeys(const ConnectionString& cs, Engine e, const QString& provider);

// Keys of the platform's own, for every provider.
bool ProviderTable::isPlatformKey(const QString& k) {
    // A key listed here is kept out of the ODBC string and is not reported as unused, so a new
    // setting of the platform's own belongs in this list too.
    for (const char* c : {"Connect Timeout", "Connection Timeout", "Timeout", "Command Timeout"})
        if (equals(k, c))
            return true;
    return false;
}

// Keys that ADO strings commonly carry and that mean nothing here: taken
// without a word.
bool ProviderTable::isIgnoredAdoKey(const QString& k) {
    // Also consulted by odbc(), so these keys do not reach the ODBC driver, even though it gets
    // the rest of the string.
    for (const char* c : {"Persist Security Info", "Extended Properties", "Mode", "OLE DB Services", "Prompt",
                          "Packet Size", "Workstation ID", "Locale Identifier", "Auto Translate",
                          "Use Procedure for Prepare", "Use Encryption for Data", "Tag with column collation when possible",
                          "Jet OLEDB:Engine Type"})
        if (equals(k, c))
            return true;
    return false;
}


int ProviderTable::callBudgetMs(const ConnectionString& cs) {
    int connectSeconds = kDefaultConnectTimeout, commandSeconds = kDefaultCommandTimeout, hosts = 1;
    try {
        // The same names and the same minimum of 2 as in resolve; if they drift apart, the budget
        // no longer fits the waits it has to cover.
        connectSeconds = std::max(2, secondsSetting(cs, {"Connect Timeout", "Connection Timeout", "Timeout"}, connectSeconds));
        commandSeconds = secondsSetting(cs, {"Command Timeout"}, commandSeconds);
        if (engineOf(cs.value({"Provider"}).value_or(QString()).trimmed()) == Engine::PostgreSQL)
            hosts = int(hostsPg(cs));
    } catch (const EDatabaseError&) {
        // the call itself fails at once with the reason
    }
    // Each host may use up its own connect time before the statement starts: two hosts at 3 s and
    // a command of 10 s give (2 * 3 + 10) * 1000 = 16000 ms.
    return (hosts * connectSeconds + commandSeconds) * 1000;
}

ProviderSettings ProviderTable::resolve(const ConnectionString& cs, const QString& defaultProvider,
                                        ConnectMode mode, const QString& baseDir, bool qtDriver) {
    const QString provider = cs.value({"Provider"}).value_or(defaultProvider).trimmed();
    ProviderSettings s;
    try {
        // Read before the engine is chosen, so a wrong time-out is refused for every provider,
        // SQLite included. A Connect Timeout of 1 is raised to 2.
        const int connectSeconds = std::max(2, secondsSetting(cs, {"Connect Timeout", "Connection Timeout", "Timeout"},
                                                 kDefaultConnectTimeout));
        const int commandSeconds = secondsSetting(cs, {"Command Timeout"}, kDefaultCommandTimeout);
        switch (engineOf(provider)) {
        case Engine::SQLite: s = sqlite(cs, provider, mode, baseDir); break;
        case Engine::PostgreSQL: s = postgres(cs, provider, connectSeconds, commandSeconds, qtDriver); break;
        case Engine::Oracle: s = oracle(cs, provider); break;
        case Engine::Odbc: s = odbc(cs, provider, connectSeconds); break;
        }
        // Set here for all engines, because the SQLite and Oracle builders are not given the
        // time-outs.
        s.connectTimeout = connectSeconds;
        s.commandTimeout = commandSeconds;
        reportUnusedKeys(cs, s.engine, provider);
    } catch (const EDatabaseError& e) {
        // The texts quote the provider, a port or a path: any of them may
        // hold what the password holds.
        throw EDatabaseError(toWin1252(scrubSecrets(toQString(e.what()), cs.secrets())));
    }
    // The provider is kept as written, trimmed but with its version. The secrets go along so that
    // later texts can be scrubbed as well.
    s.provider = provider;
    s.secrets = cs.secrets();
    return s;
}

} // namespace zel
