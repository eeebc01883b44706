// The connection string, the provider table, where the string comes from,
// and the connection and query components on SQLite files.

#include "host/dll/Conexao.h"
#include "platform/core/Win1252.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/EADOError.h"
#include "platform/db/ProviderTable.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zel::ConnectionString;
using zel::ConnectMode;
using zel::ProviderTable;

namespace {

// The error text of a call that must raise.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Records the failure without leaving the test; the empty text returned then fails the
    // caller's search as well.
    ADD_FAILURE() << "nothing was raised";
    return {};
}

TEST(connection_string, keys_any_case_values_trimmed_or_quoted) {
    // The doubled ";" leaves an empty item, which is skipped. Inside double quotes a ";" is plain
    // text and "" stands for one quote, so the password reads a;b="c". Single quotes work as well,
    // as the port shows.
    const auto cs = ConnectionString::parse(
        QStringLiteral(" Provider = PostgreSQL ;HOST=db1;; user id=zel;Password=\"a;b=\"\"c\"\"\" ;Port='5433';"));
    EXPECT_EQ(cs.value(QStringLiteral("provider")), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(cs.value(QStringLiteral("Host")), QStringLiteral("db1"));
    // The string has no User, so the answer comes from the second name in the list.
    EXPECT_EQ(cs.value({"User", "User ID"}), QStringLiteral("zel"));
    EXPECT_EQ(cs.value(QStringLiteral("PASSWORD")), QStringLiteral("a;b=\"c\""));
    EXPECT_EQ(cs.value(QStringLiteral("Port")), QStringLiteral("5433"));
    // A key that is absent gives no value at all, which differs from an empty one.
    EXPECT_FALSE(cs.value(QStringLiteral("Database")));
    // written back and read again, it says the same
    const auto back = ConnectionString::parse(cs.toString());
    // Comparing the pairs instead of the text leaves toString free to quote and space in its own
    // way.
    EXPECT_EQ(back.pairs(), cs.pairs());
    // The secret is the unquoted value, the form in which it would turn up in a driver's message.
    EXPECT_EQ(cs.secrets(), QStringList{QStringLiteral("a;b=\"c\"")});
}

TEST(connection_string, errors_name_the_item_never_its_text) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Items count from 1. An unquoted ";" cuts the password "ab;cdsecret" in two, and its rest
    // becomes item 3. A malformed item may thus be a piece of a password, which is why the message
    // gives its number and not its text.
    for (const Case& c : {Case{"Provider=SQLite;Password=ab;cdsecret", "item 3 has no \"=\""},
                          Case{"Password=\"cdsecret", "item 1 has an unterminated quote"},
                          Case{"Password=\"x\"cdsecret", "item 1 has text after its closing quote"},
                          Case{"=cdsecret", "item 1 has no key"}}) {
        const std::string e = errorOf([&] { ConnectionString::parse(QString::fromLatin1(c.text)); });
        EXPECT_NE(e.find(c.says), std::string::npos) << c.text << " -> " << e;
        EXPECT_EQ(e.find("cdsecret"), std::string::npos) << e;
    }
}

TEST(connection_string, secrets_are_scrubbed) {
    // Both occurrences must go, the one glued to the user's name by a slash as well as the
    // free-standing one.
    EXPECT_EQ(zel::scrubSecrets(QStringLiteral("login zel/pw1 failed, pw1 again"), {QStringLiteral("pw1")}),
              QStringLiteral("login zel/*** failed, *** again"));
}

class Folder : public ::testing::Test {
protected:
    // A new folder for each test, deleted with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString pathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file is flushed and closed when f goes out of scope. A failed ASSERT leaves this helper
    // but not the test that called it.
    void createFile(const char* name, const QByteArray& contents) const {
        QFile f(pathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
};

using provider_table = Folder;

TEST_F(provider_table, sqlite_reads_an_existing_file_only) {
    // SQLite itself may create a missing file on opening, so the absence has to be noticed
    // beforehand, with the full path in the message and without the check leaving a file behind.
    const std::string e = errorOf([&] {
        ProviderTable::resolve(ConnectionString::parse(QStringLiteral("Provider=SQLite;Data Source=") +
                                                       pathOf("zel.db")),
                               {}, ConnectMode::Read, {});
    });
    EXPECT_NE(e.find(pathOf("zel.db").toStdString() + ": the file does not exist"), std::string::npos) << e;
    EXPECT_FALSE(QFile::exists(pathOf("zel.db")));

    // An empty file will do: resolve asks whether the file exists, not whether it holds a
    // database.
    createFile("zel.db", {});
    // The last argument is the folder that a relative Data Source is resolved against.
    const auto s = ProviderTable::resolve(ConnectionString::parse(QStringLiteral("provider=sqlite;data source=zel.db")),
                                          {}, ConnectMode::Read, dir.path());
    EXPECT_EQ(s.driver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(s.databaseName, pathOf("zel.db")); // relative to the station folder
    EXPECT_TRUE(s.options.contains(QStringLiteral("QSQLITE_OPEN_READONLY")));
    // novo.db does not exist, yet nothing is raised: a read-write connection may create its file.
    const auto w = ProviderTable::resolve(ConnectionString::parse(QStringLiteral("Provider=SQLite;Data Source=novo.db")),
                                          {}, ConnectMode::ReadWrite, dir.path());
    EXPECT_FALSE(w.options.contains(QStringLiteral("QSQLITE_OPEN_READONLY")));
}

TEST_F(provider_table, providers_and_their_keys) {
    // byDefault counts when the string names no Provider, as in the Oracle case further down.
    auto resolve = [](const char* text, const char* byDefault = "MSDAORA.1") {
        return ProviderTable::resolve(ConnectionString::parse(QString::fromLatin1(text)), QString::fromLatin1(byDefault),
                                      ConnectMode::Read, {});
    };
    // Data Source carries host and port in one value, "db1:5433", which must be split into db1 and
    // the number 5433.
    const auto pg = resolve("Provider=PostgreSQL;Data Source=db1:5433;Initial Catalog=zel;User ID=u;Password=segredo");
    EXPECT_EQ(pg.driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(pg.host, QStringLiteral("db1"));
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.databaseName, QStringLiteral("zel"));
    EXPECT_EQ(pg.user, QStringLiteral("u"));
    EXPECT_EQ(pg.password, QStringLiteral("segredo"));
    EXPECT_EQ(pg.secrets, QStringList{QStringLiteral("segredo")});
    // describe is meant to be shown, so it must leave the password out.
    EXPECT_FALSE(pg.describe().contains(QStringLiteral("segredo")));

    const auto odbc = resolve("Provider=MSDASQL.1;DSN=loja;User ID=u;Password='a;b'");
    EXPECT_EQ(odbc.driver, QStringLiteral("QODBC"));
    // The password holds a ";", which would end the PWD item early; braces keep it whole. Values
    // without such characters stay bare.
    EXPECT_EQ(odbc.databaseName, QStringLiteral("DSN=loja;UID=u;PWD={a;b}"));
    EXPECT_EQ(odbc.engine, zel::Engine::Odbc);

    // What follows holds where Qt has no QOCI driver; with one present the block is skipped.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        // The designed provider, named by no string: Oracle through ODBC.
        const std::string e = errorOf([&] { resolve("Data Source=loja;User ID=u;Password=p"); });
        // The message must name both the provider that was wanted and the Qt driver that it lacks.
        EXPECT_NE(e.find("MSDAORA.1"), std::string::npos) << e;
        EXPECT_NE(e.find("QOCI"), std::string::npos) << e;
        // With a Driver key Oracle is reached through ODBC: Data Source becomes DBQ, and the
        // driver's name is put in braces.
        const auto ora = resolve("Provider=OraOLEDB.Oracle;Driver=Oracle 19 ODBC driver;Data Source=srv:1521/loja;"
                                 "User ID=u;Password=p");
        // The engine stays Oracle although the transport is ODBC, so the probe query has the FROM
        // DUAL of Oracle's dialect.
        EXPECT_EQ(ora.engine, zel::Engine::Oracle);
        EXPECT_EQ(ora.databaseName,
                  QStringLiteral("DRIVER={Oracle 19 ODBC driver};DBQ=srv:1521/loja;UID=u;PWD=p"));
        EXPECT_EQ(ora.probeSql, QStringLiteral("SELECT 1 FROM DUAL"));
    }
}

TEST_F(provider_table, bad_provider_or_keys_are_named) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The two bad ports fail for different reasons: abc is no number, while 70000 is one but lies
    // above 65535, the highest port.
    for (const Case& c : {Case{"Provider=SQLOLEDB;Data Source=x", "unknown database provider \"SQLOLEDB\""},
                          Case{"Provider=SQLite", "names no Data Source"},
                          Case{"Provider=PostgreSQL;Port=abc", "Port \"abc\""},
                          Case{"Provider=PostgreSQL;Port=70000", "Port \"70000\""},
                          Case{"Provider=PostgreSQL;Connect Timeout=soon", "Connect Timeout \"soon\""},
                          Case{"Provider=MSDASQL", "holds no ODBC connection string"}}) {
        const std::string e = errorOf([&] {
            ProviderTable::resolve(ConnectionString::parse(QString::fromLatin1(c.text)), {}, ConnectMode::Read, {});
        });
        EXPECT_NE(e.find(c.says), std::string::npos) << c.text << " -> " << e;
    }
}

class connection_setting : public Folder {
protected:
    // ZEL_STRING_CONEXAO wins over the other sources, so a value inherited from the shell must be
    // cleared first. The station folder is moved to the temporary one to keep a real conexao.ini
    // out.
    void SetUp() override {
        qputenv("ZEL_DIR_ESTACAO", dir.path().toUtf8());
        qunsetenv("ZEL_STRING_CONEXAO");
    }
    void TearDown() override {
        qunsetenv("ZEL_DIR_ESTACAO");
        qunsetenv("ZEL_STRING_CONEXAO");
    }
};

TEST_F(connection_setting, environment_then_file_then_embedded_database) {
    const std::string byDefault = dll::GetStringConexZel("");
    // The path is written in quotes, so a ";" in the folder's name would not cut it.
    EXPECT_EQ(byDefault, "Provider=SQLite;Data Source=\"" + pathOf("zel.db").toStdString() + "\"");

    // The first line counts, without its line break; the second must be left out.
    createFile("conexao.ini", "Provider=PostgreSQL;Host=db;User ID=Jos\xC3\xA9\r\nsecond line\r\n");
    // The setting's own bytes: UTF-8, read as UTF-8.
    EXPECT_EQ(dll::GetStringConexZel(""), "Provider=PostgreSQL;Host=db;User ID=Jos\xC3\xA9");
    EXPECT_EQ(zel::externalText(dll::GetStringConexZel("")),
              QString::fromUtf8("Provider=PostgreSQL;Host=db;User ID=Jos\xC3\xA9"));

    // conexao.ini is still in place, which proves that the variable goes before it.
    qputenv("ZEL_STRING_CONEXAO", "Provider=SQLite;Data Source=/x/y.db");
    EXPECT_EQ(dll::GetStringConexZel(""), "Provider=SQLite;Data Source=/x/y.db");
}

TEST_F(connection_setting, empty_file_or_unknown_name_is_an_error) {
    // A file that is there but says nothing must not fall through to the embedded database: the
    // station would quietly work on other data.
    createFile("conexao.ini", "\r\n");
    const std::string e = errorOf([] { dll::GetStringConexZel(""); });
    EXPECT_NE(e.find(pathOf("conexao.ini").toStdString()), std::string::npos) << e;
    // The argument names a connection. The empty name means the usual one, and a name that is not
    // known is reported in quotes.
    EXPECT_NE(errorOf([] { dll::GetStringConexZel("outra"); }).find("\"outra\""), std::string::npos);
}

TEST_F(connection_setting, default_database_missing_is_named_and_never_created) {
    zel::TADOConnection c;
    // Runs the whole way from setting to Open, with neither variable nor file set, so the string
    // is the default one for zel.db.
    c.ConnectionString = zel::externalText(dll::GetStringConexZel(""));
    const std::string e = errorOf([&] { c.Open(); });
    EXPECT_NE(e.find(pathOf("zel.db").toStdString()), std::string::npos) << e;
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(QFile::exists(pathOf("zel.db")));
}

// A SQLite file with one small table, written through a read-write connection.
class sqlite_connection : public Folder {
protected:
    // The writer is destroyed at the end of SetUp, before a test opens its own connection on the
    // file.
    void SetUp() override {
        zel::TADOConnection w;
        w.Mode = ConnectMode::ReadWrite;
        w.ConnectionString = cs();
        w.Open();
        w.Execute(QStringLiteral("CREATE TABLE T (ID INTEGER, DS VARCHAR(20), VR NUMERIC(10,2))"));
        // The rows serve different tests: res1 and RES1 differ in case alone, a'b holds a quote,
        // and João lies outside ASCII.
        w.Execute(QStringLiteral("INSERT INTO T VALUES (1, 'res1', 1.5), (2, 'RES1', NULL), (3, 'a''b', 2), "
                                 "(4, 'Jo\u00E3o', 3)"));
    }
    QString cs() const { return QStringLiteral("Provider=SQLite;Data Source=") + pathOf("t.db"); }
    std::unique_ptr<zel::TADOConnection> readOnlyConnection() const {
        auto c = std::make_unique<zel::TADOConnection>();
        c->setObjectName(QStringLiteral("adcTeste"));
        c->ConnectionString = cs();
        // The callback keeps the bare pointer, because c itself is moved out to the caller; the
        // object on the heap stays where it is. Mode is left at its default, which the refused
        // DELETE below shows to be read-only.
        c->AfterConnect = [p = c.get()](QObject*) { dll::SetADODBSession(p); };
        c->Open();
        return c;
    }
};

TEST_F(sqlite_connection, session_makes_like_case_sensitive) {
    auto c = readOnlyConnection();
    zel::TADOQuery q;
    q.SetConnection(c.get());
    // SQLite's LIKE ignores the case of ASCII letters by default, and "_" takes one character, so
    // 'RES_%' would match res1 too and drop it. With the session set up by SetADODBSession, RES1
    // alone goes.
    q.SetSQL({QStringLiteral("SELECT DS FROM T WHERE DS NOT LIKE 'RES_%' ORDER BY ID")});
    q.Open();
    std::vector<QString> ds;
    for (; !q.Eof(); q.Next())
        ds.push_back(q.FieldByName(u"ds").toString());
    EXPECT_EQ(ds, (std::vector<QString>{QStringLiteral("res1"), QStringLiteral("a'b"), QString::fromUtf8("João")}));
}

TEST_F(sqlite_connection, module_connection_is_read_only_and_survives_a_refused_write) {
    auto c = readOnlyConnection();
    // The connection's object name must be in the message, to tell which connection refused.
    const std::string e = errorOf([&] { c->Execute(QStringLiteral("DELETE FROM T")); });
    EXPECT_NE(e.find("adcTeste"), std::string::npos) << e;
    EXPECT_TRUE(c->Connected()); // the statement failed, not the session
}

TEST_F(sqlite_connection, parameters_are_bound_whole_and_colons_in_text_stay) {
    auto c = readOnlyConnection();
    zel::TADOQuery q;
    q.SetConnection(c.get());
    // The first line ends in a "--" comment, so the lines must be joined with a line break; joined
    // by a blank, the WHERE would become part of the comment.
    q.SetSQL({QStringLiteral("SELECT ':NAO' AS A, ID, VR FROM T -- :NEM"),
              QStringLiteral(" WHERE DS = :P_DS OR DS = :p_ds /* :TAMPOUCO */")});
    // One parameter: P_DS and p_ds are the same name, while the colons in the literal and in both
    // kinds of comment do not count.
    ASSERT_EQ(q.Parameters.Count(), 1);
    EXPECT_THROW(q.Parameters.ParamByName("NAO"), zel::EDatabaseError);

    q.Open(); // a null parameter matches nothing
    EXPECT_TRUE(q.Eof());
    q.Close();
    // One SetValue serves both places in the query. The quote in the value needs no doubling,
    // since it is bound and not pasted into the SQL.
    q.Parameters.ParamByName("P_DS").SetValue("a'b");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(u"A").toString(), QStringLiteral(":NAO"));
    EXPECT_EQ(q.FieldByName(u"ID").toInt(), 3);
    // SQLite stores the 2 of this row as an integer, yet the field must be a Double, as the
    // column's declared NUMERIC(10,2) asks.
    EXPECT_EQ(q.FieldByName(u"VR").metaType().id(), QMetaType::Double);
    EXPECT_THROW(q.FieldByName(u"NADA"), zel::EDatabaseError);
    q.Next();
    EXPECT_TRUE(q.Eof());

    // Windows-1252 in, the database's Unicode matched, Windows-1252 out
    q.Close();
    // E3 is "ã" in Windows-1252, so the byte string must be converted before it can match the
    // Unicode text of row 4.
    q.Parameters.ParamByName("p_ds").SetValue("Jo\xE3o");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(u"ID").toInt(), 4);
}

TEST_F(sqlite_connection, failed_session_setup_leaves_the_connection_closed) {
    zel::TADOConnection c;
    c.ConnectionString = cs();
    // The statement is cut off after its bracket and fails while Open is still running. The
    // exception has to pass through Open, which must close the session it had just opened.
    c.AfterConnect = [&](QObject*) { c.Execute(QStringLiteral("PRAGMA nonsense(")); };
    EXPECT_THROW(c.Open(), zel::EADOError);
    EXPECT_FALSE(c.Connected());
}

TEST_F(sqlite_connection, exception_message_masks_the_password) {
    zel::TADOConnection c;
    c.ConnectionString = cs() + QStringLiteral(";Password=hunter2");
    // The connection is not opened: the password to mask comes from its ConnectionString.
    const zel::Exception e("login as zel/hunter2 refused");
    EXPECT_EQ(dll::ADOExceptionMessage(e, &c, ""), "login as zel/*** refused");
    // A third argument that is not empty is put in front, followed by a colon.
    EXPECT_EQ(dll::ADOExceptionMessage(e, &c, "getConsComan"), "getConsComan: login as zel/*** refused");
}

TEST_F(sqlite_connection, each_connection_has_its_own_name_and_lets_it_go) {
    auto a = readOnlyConnection();
    auto b = readOnlyConnection();
    // Qt registers connections by name, and adding a second one under a used name would replace
    // the first.
    EXPECT_NE(a->database().connectionName(), b->database().connectionName());
    // The name is taken before Close, because it is needed to look in Qt's registry afterwards.
    const QString name = a->database().connectionName();
    EXPECT_TRUE(QSqlDatabase::contains(name));
    a->Close();
    EXPECT_FALSE(QSqlDatabase::contains(name));
    // A null connection gives false and no exception.
    EXPECT_FALSE(dll::TryConnect(nullptr));
}

} // namespace
