/*
 * Turns a parsed connection string into the ProviderSettings that TADOConnection opens a session
 * with; no database is opened here. resolve picks the provider, engineOf maps its name to an
 * Engine, and one function per engine checks that the Qt driver is installed, reads its keys and
 * fills in driver, database name, options and probe statement. Helpers refuse bad input by raising
 * through falha. resolve catches those errors to mask secrets in the text, so the engine functions
 * must be reached through it. describe later names the database for error texts from the same
 * settings.
 */
#include "platform/db/ProviderTable.h"

#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>

namespace zel {
namespace {

// Being noreturn, it lets engineOf end without a return value. The text is put together as a
// QString and converted once here, because the exception carries bytes.
[[noreturn]] void falha(const QString& texto) { throw EDatabaseError(paraWin1252(texto)); }

// "MSDAORA.1" and "MSDAORA" name the same provider.
QString semVersao(const QString& provider) {
    // Only a numeric last part is cut. "MSDAORA.1" gives "MSDAORA", while "OraOLEDB.Oracle" stays
    // whole because "Oracle" is not a number; "OraOLEDB.Oracle.1" loses just the ".1".
    const qsizetype ponto = provider.lastIndexOf(u'.');
    if (ponto > 0) {
        bool numero = false;
        provider.mid(ponto + 1).toInt(&numero);
        if (numero)
            return provider.left(ponto);
    }
    return provider;
}

bool igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Each engine function calls this before it reads its keys, so a missing driver is reported ahead
// of any mistake in the string. The text names the package to install and the drivers Qt did find.
void exigeDriver(const QString& provider, const QString& driver, const char* pacote) {
    if (QSqlDatabase::isDriverAvailable(driver))
        return;
    falha(QStringLiteral("the database provider %1 needs Qt's %2 driver, which is not installed "
                         "(Debian package %3; installed: %4)")
              .arg(provider, driver, QLatin1String(pacote),
                   QSqlDatabase::drivers().join(QStringLiteral(", "))));
}

// Reads the port strictly: blanks around it are dropped, then the digits must run to the end and
// lie in 1 to 65535. "5432" passes; "5432x", "0", "70000" and an empty text raise. The message
// quotes the text as it was written.
int porta(const QString& texto, const QString& provider) {
    const QByteArray b = texto.trimmed().toLatin1();
    int p = 0;
    auto [fim, ec] = std::from_chars(b.data(), b.data() + b.size(), p);
    if (b.isEmpty() || ec != std::errc() || fim != b.data() + b.size() || p < 1 || p > 65535)
        falha(QStringLiteral("the connection string for provider %1 has the Port \"%2\", "
                             "which is not a port number")
                  .arg(provider, texto));
    return p;
}

// Whether a value is written in ODBC braces already, as a station's setting
// may give a driver's name: "{...}" with every "}" inside doubled. Anything
// else that starts with "{" would end early and let the rest of it read as
// further attributes.
bool chaveado(const QString& v) {
    // Two characters are the least a braced value can have: "{}" is accepted as an empty one, a
    // lone "{" is not.
    if (v.size() < 2 || !v.startsWith(u'{') || !v.endsWith(u'}'))
        return false;
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != u'}')
            continue;
        // A "}" inside must be followed by a second one that is not the closing brace. "{a}}b}"
        // passes; "{a}b}" fails at once, and "{a}}" fails because the pair would use up the final
        // brace.
        if (v[i + 1] != u'}' || i + 2 == v.size())
            return false;
        ++i;
    }
    return true;
}

// Doubles every "}" and then wraps the value, so "a}b" becomes "{a}}b}", the form chaveado
// recognizes. A value that is braced already must not come here, or its braces would become part
// of the text.
QString entreChaves(const QString& v) {
    QString e = v;
    e.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + e + u'}';
}

// An ODBC attribute value: braced when it holds what would end it.
QString valorOdbc(const QString& v) {
    if (chaveado(v))
        return v;
    // Blanks at either end also call for braces, since they could be lost otherwise. "a;b" becomes
    // "{a;b}", and "abc" goes out unchanged.
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=') ||
        v != v.trimmed())
        return entreChaves(v);
    return v;
}

// "not a regular file (a FIFO)", as the file seam says it.
QString naoRegular(const QString& caminho) {
    // stat can still fail although the caller has just seen the path, for instance when it was
    // removed in between; the system's reason is then given instead.
    struct stat st {};
    if (fileCalls().stat(caminho.toUtf8().constData(), &st) != 0)
        return QString::fromStdString(erroDoSistema(errno));
    return QString::fromStdString(notRegularReason(st.st_mode));
}

// Builds the file path and the open options. Only Read demands an existing regular file here;
// ReadWrite leaves a missing file to be created by SQLite.
ProviderSettings sqlite(const ConnectionString& cs, const QString& provider, ConnectMode modo,
                        const QString& baseDir) {
    ProviderSettings s;
    s.engine = Engine::SQLite;
    s.driver = QStringLiteral("QSQLITE");
    exigeDriver(provider, s.driver, "libqt6sql6-sqlite");
    const QString fonte = cs.value({"Data Source", "Database"}).value_or(QString());
    if (fonte.isEmpty())
        falha(QStringLiteral("the connection string for provider %1 names no Data Source (the database file)")
                  .arg(provider));
    // A relative name is taken from baseDir, so "db/a.db" under "/st" becomes "/st/db/a.db". With
    // an empty baseDir it stays relative to the process's working directory.
    const QString caminho = QDir::isAbsolutePath(fonte) || baseDir.isEmpty()
                                ? fonte
                                : QDir(baseDir).filePath(fonte);
    s.databaseName = QDir::cleanPath(caminho);
    // The time is in milliseconds: a statement that meets another program's lock waits up to five
    // seconds before it fails.
    QStringList opcoes{QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")};
    if (modo == ConnectMode::Read) {
        // Opened read-only: a missing file would otherwise become a new,
        // empty database and every lookup would just find nothing.
        const QFileInfo fi(s.databaseName);
        if (!fi.exists())
            falha(QStringLiteral("cannot open the database %1: the file does not exist").arg(s.databaseName));
        if (!fi.isFile())
            falha(QStringLiteral("cannot open the database %1: %2").arg(s.databaseName, naoRegular(s.databaseName)));
        opcoes << QStringLiteral("QSQLITE_OPEN_READONLY");
    }
    s.options = opcoes.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

// Fills separate host, port, user and password fields, unlike the ODBC forms, which pack
// everything into the database name. Keys left out stay empty, and the driver's own defaults then
// apply.
ProviderSettings postgres(const ConnectionString& cs, const QString& provider) {
    ProviderSettings s;
    s.engine = Engine::PostgreSQL;
    s.driver = QStringLiteral("QPSQL");
    exigeDriver(provider, s.driver, "libqt6sql6-psql");
    // Exactly one colon marks a port: "db1:5433" gives host "db1" and port 5433, while an IPv6
    // address such as "::1" has more and stays whole. A host given by the key Host is not split.
    QString host = cs.value({"Host", "Server", "Data Source"}).value_or(QString());
    // "Data Source=host:port" is the usual form on the platform
    if (!cs.contains(QStringLiteral("Host")) && host.count(u':') == 1) {
        const qsizetype dp = host.indexOf(u':');
        s.port = porta(host.mid(dp + 1), provider);
        host = host.left(dp);
    }
    s.host = host;
    // Read after the split, so an explicit Port wins over the one in the host. A malformed port in
    // the host has raised by then, even when Port is good.
    if (auto p = cs.value({"Port"}))
        s.port = porta(*p, provider);
    s.databaseName = cs.value({"Database", "Initial Catalog"}).value_or(QString());
    s.user = cs.value({"User ID", "UID", "User"}).value_or(QString());
    s.password = cs.value({"Password", "PWD"}).value_or(QString());
    QStringList opcoes;
    if (auto t = cs.value({"Connect Timeout", "Timeout"})) {
        const QByteArray b = t->trimmed().toLatin1();
        int seg = 0;
        auto [fim, ec] = std::from_chars(b.data(), b.data() + b.size(), seg);
        // The sign is tested because from_chars accepts a minus. Zero passes, and to libpq it
        // means waiting without limit.
        if (b.isEmpty() || ec != std::errc() || fim != b.data() + b.size() || seg < 0)
            falha(QStringLiteral("the connection string for provider %1 has the Connect Timeout \"%2\", "
                                 "which is not a number of seconds")
                      .arg(provider, *t));
        opcoes << QStringLiteral("connect_timeout=%1").arg(seg);
    } else {
        // Without this default an unreachable server could hold the connecting thread for as long
        // as the network stack keeps trying.
        opcoes << QStringLiteral("connect_timeout=10");
    }
    s.options = opcoes.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

// Prefers QOCI and falls back to QODBC only when the string names an ODBC driver. The two leave
// different things in databaseName, a plain service name or a whole ODBC string with the password,
// and describe depends on that difference.
ProviderSettings oracle(const ConnectionString& cs, const QString& provider) {
    ProviderSettings s;
    s.engine = Engine::Oracle;
    s.user = cs.value({"User ID", "UID", "User"}).value_or(QString());
    s.password = cs.value({"Password", "PWD"}).value_or(QString());
    const QString fonte = cs.value({"Data Source", "DBQ"}).value_or(QString());
    s.probeSql = QStringLiteral("SELECT 1 FROM DUAL");
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        s.driver = QStringLiteral("QOCI");
        // QOCI takes the net service name or host:port/service as it is.
        s.databaseName = fonte;
        return s;
    }
    const QString driverOdbc = cs.value({"Driver"}).value_or(QString());
    if (driverOdbc.isEmpty())
        falha(QStringLiteral("the database provider %1 needs Qt's QOCI driver, which is not installed, "
                             "or Qt's QODBC driver with an Oracle ODBC driver named by the key Driver "
                             "of the connection string")
                  .arg(provider));
    s.driver = QStringLiteral("QODBC");
    exigeDriver(provider, s.driver, "libqt6sql6-odbc");
    // The driver's name is braced in any case, the other values only when they need it. Both are
    // passed to one arg call, so a "%2" inside the driver's name is not taken for a placeholder.
    QString odbc = QStringLiteral("DRIVER=%1;DBQ=%2").arg(
        chaveado(driverOdbc) ? driverOdbc : entreChaves(driverOdbc), valorOdbc(fonte));
    if (!s.user.isEmpty())
        odbc += QStringLiteral(";UID=") + valorOdbc(s.user);
    if (!s.password.isEmpty())
        odbc += QStringLiteral(";PWD=") + valorOdbc(s.password);
    s.databaseName = odbc;
    // already in the ODBC string: QODBC would otherwise add them again
    s.user.clear();
    s.password.clear();
    return s;
}

// Rebuilds the ODBC string from the parsed pairs. DSN "vendas", User ID "app" and Password "p;1"
// give "DSN=vendas;UID=app;PWD={p;1}". User and password stay empty in the settings because the
// string carries them.
ProviderSettings odbc(const ConnectionString& cs, const QString& provider) {
    ProviderSettings s;
    s.engine = Engine::Odbc;
    s.driver = QStringLiteral("QODBC");
    exigeDriver(provider, s.driver, "libqt6sql6-odbc");
    QStringList partes, fonte;
    for (const auto& [k, v] : cs.pairs()) {
        if (igual(k, "Provider"))
            continue;
        // Only these keys go into source, which describe prints; a key that can hold a credential
        // must not be added to the list.
        for (const char* onde : {"DSN", "Driver", "Server", "Servername", "Port", "Database"})
            if (igual(k, onde))
                fonte << k + u'=' + v;
        QString chave = k;
        if (igual(k, "User ID"))
            chave = QStringLiteral("UID");
        else if (igual(k, "Password"))
            chave = QStringLiteral("PWD");
        partes << chave + u'=' + valorOdbc(v);
    }
    // Reached when the string has no key besides Provider.
    if (partes.isEmpty())
        falha(QStringLiteral("the connection string for provider %1 holds no ODBC connection string").arg(provider));
    s.databaseName = partes.join(u';');
    s.source = fonte.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

} // namespace

// Must leave out databaseName wherever it is an ODBC string, because that string can hold the
// password. Hence Oracle shows it only under QOCI, and Odbc shows source instead.
QString ProviderSettings::describe() const {
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("the SQLite database %1").arg(databaseName);
    case Engine::PostgreSQL: {
        QString onde = host.isEmpty() ? QStringLiteral("the local server") : host;
        if (port > 0)
            onde += u':' + QString::number(port);
        return QStringLiteral("the PostgreSQL database %1 on %2")
            .arg(databaseName.isEmpty() ? QStringLiteral("(default)") : databaseName, onde);
    }
    case Engine::Oracle:
        return driver == u"QOCI"
                   ? QStringLiteral("the Oracle database %1").arg(databaseName)
                   : QStringLiteral("the Oracle database (through ODBC)");
    case Engine::Odbc:
        return source.isEmpty() ? QStringLiteral("the ODBC data source")
                                : QStringLiteral("the ODBC data source %1").arg(source);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Compares without regard to case, blanks around the name or a version number, so " msdaora.1 " is
// Oracle. The error quotes the name as it was passed, version included.
Engine ProviderTable::engineOf(const QString& provider) {
    const QString p = semVersao(provider.trimmed());
    if (igual(p, "SQLite") || igual(p, "SQLite3"))
        return Engine::SQLite;
    if (igual(p, "PostgreSQL") || igual(p, "Postgres"))
        return Engine::PostgreSQL;
    if (igual(p, "MSDAORA") || igual(p, "OraOLEDB.Oracle"))
        return Engine::Oracle;
    if (igual(p, "MSDASQL"))
        return Engine::Odbc;
    if (p.isEmpty())
        falha(QStringLiteral("the connection string names no database Provider"));
    falha(QStringLiteral("unknown database provider \"%1\" (known: SQLite, PostgreSQL, MSDAORA.1, "
                         "OraOLEDB.Oracle, MSDASQL)")
              .arg(provider));
}

// The string's Provider goes before defaultProvider. Mode and baseDir matter to SQLite alone.
ProviderSettings ProviderTable::resolve(const ConnectionString& cs, const QString& defaultProvider,
                                        ConnectMode mode, const QString& baseDir) {
    const QString provider = cs.value({"Provider"}).value_or(defaultProvider).trimmed();
    ProviderSettings s;
    // engineOf is called inside the try as well, so that its text about an unknown provider is
    // masked like the others.
    try {
        switch (engineOf(provider)) {
        case Engine::SQLite: s = sqlite(cs, provider, mode, baseDir); break;
        case Engine::PostgreSQL: s = postgres(cs, provider); break;
        case Engine::Oracle: s = oracle(cs, provider); break;
        case Engine::Odbc: s = odbc(cs, provider); break;
        }
    } catch (const EDatabaseError& e) {
        // The texts quote the provider, a port or a path: any of them may
        // hold what the password holds.
        throw EDatabaseError(paraWin1252(scrubSecrets(paraQString(e.what()), cs.secrets())));
    }
    // Set here for every engine, since the engine functions do not fill them in. TADOConnection
    // uses the secrets to mask the driver's texts.
    s.provider = provider;
    s.secrets = cs.secrets();
    return s;
}

} // namespace zel
