// The connection string's keys as the data path reads them: synonyms and
// their case, space and underscore forms, time-outs refused when they would
// mean "wait for ever", host and port lists, the deadline a string sets,
// keys no provider uses named once; and ODBC reached by a data source's
// name, on the test server through an odbc.ini of the test's own.

#include "BancoTeste.h"
#include "CapturaStderr.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/ProviderTable.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zel::ConnectionString;
using zel::ConnectMode;
using zel::ProviderTable;

namespace {

// The default provider is left empty, so the strings below all name theirs; a string without
// Provider would test something else.
zel::ProviderSettings resolve(const QString& text) {
    return ProviderTable::resolve(ConnectionString::parse(text), {}, ConnectMode::Read, {}, false);
}

// Gives back a marker when nothing is raised. The marker holds none of the texts the callers look
// for, so a missing error fails their search and shows up in the failure output.
std::string errorOf(const QString& text) {
    try {
        resolve(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Takes the first pair with this key. The marker keeps a key that was not set apart from one set
// to an empty value.
QString libpq(const zel::ProviderSettings& s, const char* key) {
    for (const auto& [k, v] : s.libpq)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("(absent)");
}

TEST(connection_keys, keys_match_whatever_their_case_spaces_or_underscores) {
    struct Case {
        const char* key;
        const char* libpq;
    };
    // Three spellings of one key must land on the same libpq name; underscores that belong to
    // libpq's own name, as in target_session_attrs, have to survive in the result.
    for (const Case& c : {Case{"SSL Mode", "sslmode"}, Case{"sslmode", "sslmode"}, Case{"ssl_mode", "sslmode"},
                          Case{"SSLROOTCERT", "sslrootcert"}, Case{"SSL Root Cert", "sslrootcert"},
                          Case{"ssl cert", "sslcert"}, Case{"SSL_Key", "sslkey"}, Case{"SSL CRL", "sslcrl"},
                          Case{"Target Session Attrs", "target_session_attrs"},
                          Case{"target_session_attrs", "target_session_attrs"}}) {
        // The blanks around v1 are part of the check: the value must arrive trimmed.
        const auto s = resolve(QStringLiteral("Provider=PostgreSQL;Host=db;%1= v1 ").arg(QLatin1String(c.key)));
        EXPECT_EQ(libpq(s, c.libpq), QStringLiteral("v1")) << c.key;
    }
    // Mixes synonyms with odd spellings: SERVER fills the hosts, user_id the user and initial
    // catalog libpq's dbname.
    const auto s = resolve(QStringLiteral("provider=postgresql;SERVER=db;user_id=u;PassWord=p;initial catalog=zel;"
                                          "connect_timeout=3;command timeout=4"));
    EXPECT_EQ(s.hosts, QStringList{QStringLiteral("db")});
    EXPECT_EQ(s.user, QStringLiteral("u"));
    EXPECT_EQ(libpq(s, "password"), QStringLiteral("p"));
    EXPECT_EQ(libpq(s, "dbname"), QStringLiteral("zel"));
    // the bounds travel to the server and to the kernel
    EXPECT_EQ(libpq(s, "options"), QStringLiteral("-c statement_timeout=4000"));
    // libpq takes this one in milliseconds, as the server does a statement_timeout without a unit,
    // so a Command Timeout of 4 s becomes 4000 in both places.
    EXPECT_EQ(libpq(s, "tcp_user_timeout"), QStringLiteral("4000"));
    EXPECT_EQ(libpq(s, "keepalives"), QStringLiteral("1"));
    EXPECT_EQ(s.connectTimeout, 3);
    EXPECT_EQ(s.commandTimeout, 4);
}

TEST(connection_keys, time_outs_that_would_wait_for_ever_are_refused_naming_the_key) {
    // Covers zero, a negative number, a word, an empty value and a number with a unit behind it;
    // "5s" must not be read as 5.
    for (const char* t : {"Connect Timeout=0", "Connect Timeout=-3", "Connect Timeout=soon", "Connect Timeout=",
                          "Timeout=0", "Command Timeout=0", "Command Timeout=-1", "Command Timeout=5s"}) {
        // The second entry brings its DSN along inside the provider's text, giving for example
        // "Provider=MSDASQL;DSN=x;Timeout=0". The time-out is therefore what gets refused for ODBC
        // too, not a missing data source.
        for (const char* provider : {"PostgreSQL", "MSDASQL;DSN=x"}) {
            const std::string e = errorOf(QStringLiteral("Provider=%1;%2").arg(QLatin1String(provider), QLatin1String(t)));
            // The key is what stands before the "=": "Command Timeout=5s" gives "Command Timeout".
            const std::string key = std::string(t).substr(0, std::string(t).find('='));
            // Timeout is a synonym, and the message uses the main name: "Timeout=0" is reported as
            // Connect Timeout.
            EXPECT_NE(e.find(key == "Timeout" ? "Connect Timeout" : key), std::string::npos) << t << " -> " << e;
            EXPECT_NE(e.find("not a whole number of seconds above 0"), std::string::npos) << t << " -> " << e;
        }
    }
    // libpq counts less than 2 s as 2
    EXPECT_EQ(resolve(QStringLiteral("Provider=PostgreSQL;Connect Timeout=1")).connectTimeout, 2);
}

TEST(connection_keys, hosts_and_ports_and_the_deadline_they_set) {
    // Hosts and ports pair up by position, and the blanks around an item are dropped: " b "
    // becomes "b".
    auto s = resolve(QStringLiteral("Provider=PostgreSQL;Host=a, b ;Port=5432,5433"));
    EXPECT_EQ(s.hosts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(s.ports, (QStringList{QStringLiteral("5432"), QStringLiteral("5433")}));
    // One port for several hosts stays a list of one, which libpq applies to all of them.
    s = resolve(QStringLiteral("Provider=PostgreSQL;Host=a,b;Port=6000"));
    EXPECT_EQ(s.ports, QStringList{QStringLiteral("6000")});
    // A port written behind a host belongs to that host alone. b has none and gets 5432, so the
    // list of ports is as long as the list of hosts.
    s = resolve(QStringLiteral("Provider=PostgreSQL;Data Source=a:6001,b"));
    EXPECT_EQ(s.ports, (QStringList{QStringLiteral("6001"), QStringLiteral("5432")}));
    // Two ports for three hosts cannot be paired, and are refused rather than filled up.
    EXPECT_NE(errorOf(QStringLiteral("Provider=PostgreSQL;Host=a,b,c;Port=1,2")).find("2 ports for 3 hosts"),
              std::string::npos);
    EXPECT_NE(errorOf(QStringLiteral("Provider=PostgreSQL;Host=a,,c")).find("empty host"), std::string::npos);

    struct Case {
        const char* text;
        int ms;
    };
    // Connecting may cost its time-out once per host, and the command's time-out comes on top: 3
    // hosts x 3 s + 4 s = 13000 ms. A Connect Timeout of 1 counts as 2, so 2 + 1 gives 3000 ms. In
    // the last case the refused value 0 raises nothing here and yields the same 10000 ms as a
    // string without time-outs.
    for (const Case& c : {Case{"Provider=PostgreSQL;Host=a", 10000},
                          Case{"Provider=PostgreSQL;Host=a,b,c;Connect Timeout=3;Command Timeout=4", 13000},
                          Case{"Provider=PostgreSQL;Host=a;Connect Timeout=1;Command Timeout=1", 3000},
                          Case{"Provider=SQLite;Data Source=x.db;Command Timeout=2", 7000},
                          Case{"Provider=PostgreSQL;Connect Timeout=0", 10000}})
        EXPECT_EQ(ProviderTable::callBudgetMs(ConnectionString::parse(QString::fromLatin1(c.text))), c.ms) << c.text;
}

TEST(connection_keys, a_key_no_provider_uses_is_named_once_and_ado_keys_pass_without_a_word) {
    CapturaStderr capture;
    // What was reported is remembered across calls and strings: two rounds of Colour and a later
    // colour must make one message between them.
    for (int i = 0; i < 2; ++i)
        resolve(QStringLiteral("Provider=PostgreSQL;Host=a;Password=s3cr3t;Persist Security Info=False;"
                               "Extended Properties=\"x=y\";Mode=Read;Colour=blue;Pooling=true"));
    resolve(QStringLiteral("Provider=PostgreSQL;Host=a;colour=red"));
    const std::string t = capture.termina();
    // Equal first and last positions mean at most one occurrence. They are also equal when the
    // text is absent, so the next check is needed to prove that it was written.
    EXPECT_EQ(t.find("\"Colour\""), t.rfind("\"Colour\"")) << t;
    EXPECT_NE(t.find("\"Colour\" is not used by the provider PostgreSQL"), std::string::npos) << t;
    EXPECT_NE(t.find("\"Pooling\""), std::string::npos) << t;
    // The search minds case: the third string's spelling must not appear, because it is the same
    // key as Colour.
    EXPECT_EQ(t.find("colour"), std::string::npos) << t;
    // Keys that ADO strings commonly carry stay unmentioned, and the password's value must not
    // reach the log.
    for (const char* silent : {"Persist", "Extended", "Mode", "s3cr3t", "Password"})
        EXPECT_EQ(t.find(silent), std::string::npos) << silent << " in " << t;
}

// --- ODBC by a data source's name -------------------------------------------

class OdbcDsn : public ::testing::Test {
protected:
    void SetUp() override {
        // An exception becomes a fatal failure here; GoogleTest then skips the test's body but
        // still runs TearDown.
        try {
            database = std::make_unique<teste::BancoTeste>(teste::Motor::PostgreSQL);
            database->preencheFixture();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        // The test database's own string supplies server, port and login, so the data sources
        // below point at that same database.
        const auto cs = ConnectionString::parse(database->conexao());
        user = cs.value({"User ID"}).value_or(QString());
        password = cs.value({"Password"}).value_or(QString());
        // the drivers Debian installed, and sources of the test's own
        ASSERT_TRUE(QFile::copy(QStringLiteral("/etc/odbcinst.ini"), dir.filePath(QStringLiteral("odbcinst.ini"))));
        QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        const QString common = QStringLiteral("Driver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                                  .arg(cs.value({"Host"}).value_or(QString()), cs.value({"Port"}).value_or(QString()),
                                       cs.value({"Database"}).value_or(QString()));
        // Two sources for one database: zelteste holds no login, zelcompleta holds its own. All
        // values go into a single arg call, so a "%1" inside a password would not be expanded.
        ini.write(QStringLiteral("[zelteste]\n%1\n[zelcompleta]\n%1Username=%2\nPassword=%3\n")
                      .arg(common, user, password)
                      .toUtf8());
        ini.close();
        // unixODBC looks for odbcinst.ini in the folder ODBCSYSINI and reads the data sources from
        // the file ODBCINI. Both must be set before a connection opens.
        qputenv("ODBCSYSINI", dir.path().toUtf8());
        qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    // The variables belong to the whole process, and would otherwise point later tests at a
    // deleted folder.
    void TearDown() override {
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }

    // The comanda of the fixture's first card, read through the string.
    std::string comandaThrough(const QString& text) {
        zel::TADOConnection c;
        c.ConnectionString = text;
        zel::TADOQuery q;
        q.SetConnection(&c);
        q.SetSQL({QStringLiteral("SELECT DSCOMANDAZEL FROM COMANDAZEL WHERE CDCARTAOMIFARE = '04A1B2C3D4E5F69000'")});
        // Errors come back as text, like a result, so one helper serves the sources that work and
        // the one that does not.
        try {
            c.Open();
            q.Open();
            return q.Eof() ? "(none)" : q.FieldByName(u"DSCOMANDAZEL").toString().toStdString();
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<teste::BancoTeste> database;
    QString user, password;
};

TEST_F(OdbcDsn, a_data_source_is_reached_by_its_name_and_a_missing_one_is_named) {
    const QString login = QStringLiteral(";User ID=%1;Password=%2").arg(user, password);
    // DSN and Data Source must both be taken as the source's name. The login is added for zelteste
    // alone, since zelcompleta brings it from the ini file.
    for (const QString& text : {QStringLiteral("Provider=MSDASQL;DSN=zelteste") + login,
                                QStringLiteral("Provider=MSDASQL;Data Source=zelteste") + login,
                                QStringLiteral("Provider=MSDASQL.1;DSN=zelcompleta"),
                                QStringLiteral("Provider=MSDASQL;Data Source=zelcompleta")})
        EXPECT_EQ(comandaThrough(text), "1") << text.toStdString();
    // The login is added here too, so that there is a password the message could give away.
    const std::string e = comandaThrough(QStringLiteral("Provider=MSDASQL;DSN=naoexiste") + login);
    EXPECT_NE(e.find("no ODBC data source named \"naoexiste\""), std::string::npos) << e;
    // The password must not be empty for this to hold: searching for an empty text finds it at
    // position 0.
    EXPECT_EQ(e.find(password.toStdString()), std::string::npos) << e;
}

} // namespace
