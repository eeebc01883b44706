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

[[noreturn]] void falha(const QString& texto) { throw EDatabaseError(paraWin1252(texto)); }

// "MSDAORA.1" and "MSDAORA" name the same provider.
QString semVersao(const QString& provider) {
    const qsizetype ponto = provider.lastIndexOf(u'.');
    if (ponto > 0) {
        bool numero = false;
        provider.mid(ponto + 1).toInt(&numero);
        if (numero)
            return provider.left(ponto);
    }
    return provider;
}

bool igual(const QString& a, const char* b) { return sameKey(a, QString::fromLatin1(b)); }
bool mesmoNome(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A key of whole seconds: absent, its default; 0, negative or anything but
// a number is refused, never read as "wait for ever".
int segundos(const ConnectionString& cs, std::initializer_list<const char*> chaves, int padrao) {
    for (const char* k : chaves) {
        const auto v = cs.value(QString::fromLatin1(k));
        if (!v)
            continue;
        const QByteArray b = v->trimmed().toLatin1();
        int seg = 0;
        auto [fim, ec] = std::from_chars(b.data(), b.data() + b.size(), seg);
        if (b.isEmpty() || ec != std::errc() || fim != b.data() + b.size() || seg <= 0)
            falha(QStringLiteral("the connection string has the %1 \"%2\", which is not a whole number of "
                                 "seconds above 0")
                      .arg(QLatin1String(*chaves.begin()), *v));
        return seg;
    }
    return padrao;
}

qsizetype hostsPg(const ConnectionString& cs) {
    return cs.value({"Host", "Server", "Data Source", "Address", "Addr"}).value_or(QString()).count(u',') + 1;
}

void exigeDriver(const QString& provider, const QString& driver, const char* pacote) {
    if (QSqlDatabase::isDriverAvailable(driver))
        return;
    falha(QStringLiteral("the database provider %1 needs Qt's %2 driver, which is not installed "
                         "(Debian package %3; installed: %4)")
              .arg(provider, driver, QLatin1String(pacote),
                   QSqlDatabase::drivers().join(QStringLiteral(", "))));
}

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
    if (v.size() < 2 || !v.startsWith(u'{') || !v.endsWith(u'}'))
        return false;
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != u'}')
            continue;
        if (v[i + 1] != u'}' || i + 2 == v.size())
            return false;
        ++i;
    }
    return true;
}

QString entreChaves(const QString& v) {
    QString e = v;
    e.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + e + u'}';
}

// An ODBC attribute value: braced when it holds what would end it.
QString valorOdbc(const QString& v) {
    if (chaveado(v))
        return v;
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=') ||
        v != v.trimmed())
        return entreChaves(v);
    return v;
}

// "not a regular file (a FIFO)", as the file seam says it.
QString naoRegular(const QString& caminho) {
    struct stat st {};
    if (fileCalls().stat(caminho.toUtf8().constData(), &st) != 0)
        return QString::fromStdString(erroDoSistema(errno));
    return QString::fromStdString(notRegularReason(st.st_mode));
}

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
    const QString caminho = QDir::isAbsolutePath(fonte) || baseDir.isEmpty()
                                ? fonte
                                : QDir(baseDir).filePath(fonte);
    s.databaseName = QDir::cleanPath(caminho);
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

// libpq's TLS and host-choice settings, passed on as they are: libpq
// checks their values and names a wrong one.
constexpr std::pair<const char*, const char*> kLibpqDireto[] = {
    {"SSL Mode", "sslmode"},       {"SSL Root Cert", "sslrootcert"}, {"SSL Cert", "sslcert"},
    {"SSL Key", "sslkey"},         {"SSL CRL", "sslcrl"},            {"Target Session Attrs", "target_session_attrs"},
    {"Application Name", "application_name"},
};

ProviderSettings postgres(const ConnectionString& cs, const QString& provider, int conecta, int comando,
                          bool driverQt) {
    ProviderSettings s;
    s.connectTimeout = conecta;
    s.commandTimeout = comando;
    s.engine = Engine::PostgreSQL;
    s.driver = driverQt ? QStringLiteral("QPSQL") : QStringLiteral("libpq");
    if (driverQt)
        exigeDriver(provider, s.driver, "libqt6sql6-psql");
    const QString lista = cs.value({"Host", "Server", "Data Source", "Address", "Addr"}).value_or(QString());
    QStringList portas;
    if (auto p = cs.value({"Port"}))
        for (const QString& x : p->split(u','))
            portas << QString::number(porta(x, provider));
    QStringList portasDoHost;
    for (QString h : lista.split(u',')) {
        h = h.trimmed();
        // "Data Source=host:port" is the usual form on the platform
        if (portas.isEmpty() && h.count(u':') == 1) {
            const qsizetype dp = h.indexOf(u':');
            portasDoHost << QString::number(porta(h.mid(dp + 1), provider));
            h = h.left(dp);
        } else {
            portasDoHost << QString();
        }
        if (h.isEmpty() && lista.contains(u','))
            falha(QStringLiteral("the connection string for provider %1 has an empty host in its list \"%2\"")
                      .arg(provider, lista));
        s.hosts << h;
    }
    if (portas.isEmpty() && !portasDoHost.join(QString()).isEmpty()) {
        for (QString& x : portasDoHost)
            if (x.isEmpty())
                x = QStringLiteral("5432");
        portas = portasDoHost;
    }
    if (portas.size() > 1 && portas.size() != s.hosts.size())
        falha(QStringLiteral("the connection string for provider %1 has %2 ports for %3 hosts: give one port for "
                             "all, or one for each host")
                  .arg(provider)
                  .arg(portas.size())
                  .arg(s.hosts.size()));
    s.ports = portas;
    s.host = s.hosts.join(u',');
    if (portas.size() == 1)
        s.port = portas[0].toInt();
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
        if (!v.isEmpty())
            s.libpq.emplace_back(QString::fromLatin1(k), v);
    };
    poe("dbname", s.databaseName);
    poe("user", s.user);
    poe("password", s.password);
    poe("connect_timeout", QString::number(s.connectTimeout));
    poe("options", QStringLiteral("-c statement_timeout=%1").arg(qint64(s.commandTimeout) * 1000));
    poe("keepalives", QStringLiteral("1"));
    poe("keepalives_idle", QString::number(s.connectTimeout));
    poe("keepalives_interval", QStringLiteral("1"));
    poe("keepalives_count", QString::number(std::max(2, s.connectTimeout)));
    // a little past the connect's own deadline, so that ours normally ends
    // the wait and says so
    poe("tcp_user_timeout", QString::number(qint64(s.connectTimeout) * 1000 + 1000));
    for (const auto& [chave, libpq] : kLibpqDireto)
        if (auto v = cs.value(QString::fromLatin1(chave)))
            poe(libpq, v->trimmed());
    return s;
}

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

ProviderSettings odbc(const ConnectionString& cs, const QString& provider, int conecta) {
    ProviderSettings s;
    s.engine = Engine::Odbc;
    s.driver = QStringLiteral("QODBC");
    exigeDriver(provider, s.driver, "libqt6sql6-odbc");
    s.connectTimeout = conecta;
    QStringList partes, fonte;
    bool temDsn = false;
    for (const auto& [k, v] : cs.pairs()) {
        if (igual(k, "Provider") || ProviderTable::isPlatformKey(k) || ProviderTable::isIgnoredAdoKey(k))
            continue;
        QString chave = k;
        if (igual(k, "User ID"))
            chave = QStringLiteral("UID");
        else if (igual(k, "Password"))
            chave = QStringLiteral("PWD");
        else if (igual(k, "Data Source") || igual(k, "DSN"))
            chave = QStringLiteral("DSN"); // ADO's name for the data source
        for (const char* onde : {"DSN", "Driver", "Server", "Servername", "Port", "Database"})
            if (igual(chave, onde))
                fonte << chave + u'=' + v;
        if (chave == u"DSN") {
            if (!temDsn)
                s.dsn = v; // the first one names it
            temDsn = true;
            continue;
        }
        partes << chave + u'=' + valorOdbc(v);
    }
    if (partes.isEmpty() && s.dsn.isEmpty())
        falha(QStringLiteral("the connection string for provider %1 holds no ODBC connection string").arg(provider));
    if (temDsn)
        partes.prepend(QStringLiteral("DSN=") + valorOdbc(s.dsn));
    // ODBC's own bound on the login; the statement's is set on each
    // statement (Command Timeout).
    s.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(s.connectTimeout);
    s.databaseName = partes.join(u';');
    s.source = fonte.join(u';');
    s.probeSql = QStringLiteral("SELECT 1");
    return s;
}

// The keys each provider reads.
bool chaveUsada(Engine e, const QString& k) {
    auto em = [&](std::initializer_list<const char*> l) {
        for (const char* c : l)
            if (igual(k, c))
                return true;
        return false;
    };
    switch (e) {
    case Engine::SQLite: return em({"Data Source", "Database"});
    case Engine::PostgreSQL: {
        for (const auto& [chave, libpq] : kLibpqDireto)
            if (igual(k, chave))
                return true;
        return em({"Host", "Server", "Data Source", "Address", "Addr", "Port", "Database", "Initial Catalog", "dbname",
                   "User ID", "UID", "User", "Password", "PWD"});
    }
    case Engine::Oracle: return em({"Data Source", "DBQ", "Driver", "User ID", "UID", "User", "Password", "PWD"});
    case Engine::Odbc: return true; // the rest of the string is the ODBC driver's
    }
    return false;
}

} // namespace

void reportUnusedKeys(const ConnectionString& cs, Engine e, const QString& provider) {
    // Named once per process; a process fed endless new keys stops naming
    // them rather than remember them all.
    constexpr std::size_t kMaximo = 64;
    static std::mutex m;
    static std::set<QString> ditas;
    for (const auto& [k, v] : cs.pairs()) {
        if (igual(k, "Provider") || ProviderTable::isPlatformKey(k) || ProviderTable::isIgnoredAdoKey(k) ||
            chaveUsada(e, k))
            continue;
        QString nome = k.simplified();
        {
            std::lock_guard l(m);
            if (ditas.size() > kMaximo)
                return;
            QString forma = nome.toCaseFolded();
            forma.remove(u' ');
            forma.remove(u'_');
            if (ditas.size() == kMaximo) {
                ditas.insert(QString()); // full
                std::fputs("zel: further unused keys of connection strings are not named\n", stderr);
                return;
            }
            if (!ditas.insert(forma).second)
                continue;
        }
        const QByteArray t = scrubSecrets(QStringLiteral("zel: the connection string's key \"%1\" is not used by "
                                                         "the provider %2; it is ignored\n")
                                              .arg(nome, provider),
                                          cs.secrets())
                                 .toLocal8Bit();
        std::fwrite(t.constData(), 1, std::size_t(t.size()), stderr);
    }
}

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
    return {};
}

Engine ProviderTable::engineOf(const QString& provider) {
    const QString p = semVersao(provider.trimmed());
    if (mesmoNome(p, "SQLite") || mesmoNome(p, "SQLite3"))
        return Engine::SQLite;
    if (mesmoNome(p, "PostgreSQL") || mesmoNome(p, "Postgres"))
        return Engine::PostgreSQL;
    if (mesmoNome(p, "MSDAORA") || mesmoNome(p, "OraOLEDB.Oracle"))
        return Engine::Oracle;
    if (mesmoNome(p, "MSDASQL"))
        return Engine::Odbc;
    if (p.isEmpty())
        falha(QStringLiteral("the connection string names no database Provider"));
    falha(QStringLiteral("unknown database provider \"%1\" (known: SQLite, PostgreSQL, MSDAORA.1, "
                         "OraOLEDB.Oracle, MSDASQL)")
              .arg(provider));
}

void reportUnusedKeys(const ConnectionString& cs, Engine e, const QString& provider);

// Keys of the platform's own, for every provider.
bool ProviderTable::isPlatformKey(const QString& k) {
    for (const char* c : {"Connect Timeout", "Connection Timeout", "Timeout", "Command Timeout"})
        if (igual(k, c))
            return true;
    return false;
}

// Keys that ADO strings commonly carry and that mean nothing here: taken
// without a word.
bool ProviderTable::isIgnoredAdoKey(const QString& k) {
    for (const char* c : {"Persist Security Info", "Extended Properties", "Mode", "OLE DB Services", "Prompt",
                          "Packet Size", "Workstation ID", "Locale Identifier", "Auto Translate",
                          "Use Procedure for Prepare", "Use Encryption for Data", "Tag with column collation when possible",
                          "Jet OLEDB:Engine Type"})
        if (igual(k, c))
            return true;
    return false;
}


int ProviderTable::callBudgetMs(const ConnectionString& cs) {
    int conecta = kDefaultConnectTimeout, comando = kDefaultCommandTimeout, hosts = 1;
    try {
        conecta = std::max(2, segundos(cs, {"Connect Timeout", "Connection Timeout", "Timeout"}, conecta));
        comando = segundos(cs, {"Command Timeout"}, comando);
        if (engineOf(cs.value({"Provider"}).value_or(QString()).trimmed()) == Engine::PostgreSQL)
            hosts = int(hostsPg(cs));
    } catch (const EDatabaseError&) {
        // the call itself fails at once with the reason
    }
    return (hosts * conecta + comando) * 1000;
}

ProviderSettings ProviderTable::resolve(const ConnectionString& cs, const QString& defaultProvider,
                                        ConnectMode mode, const QString& baseDir, bool qtDriver) {
    const QString provider = cs.value({"Provider"}).value_or(defaultProvider).trimmed();
    ProviderSettings s;
    try {
        const int conecta = std::max(2, segundos(cs, {"Connect Timeout", "Connection Timeout", "Timeout"},
                                                 kDefaultConnectTimeout));
        const int comando = segundos(cs, {"Command Timeout"}, kDefaultCommandTimeout);
        switch (engineOf(provider)) {
        case Engine::SQLite: s = sqlite(cs, provider, mode, baseDir); break;
        case Engine::PostgreSQL: s = postgres(cs, provider, conecta, comando, qtDriver); break;
        case Engine::Oracle: s = oracle(cs, provider); break;
        case Engine::Odbc: s = odbc(cs, provider, conecta); break;
        }
        s.connectTimeout = conecta;
        s.commandTimeout = comando;
        reportUnusedKeys(cs, s.engine, provider);
    } catch (const EDatabaseError& e) {
        // The texts quote the provider, a port or a path: any of them may
        // hold what the password holds.
        throw EDatabaseError(paraWin1252(scrubSecrets(paraQString(e.what()), cs.secrets())));
    }
    s.provider = provider;
    s.secrets = cs.secrets();
    return s;
}

} // namespace zel
