// The station's connection setting and SQLite database as they may be found:
// FIFOs in their place, settings in UTF-8 beyond Windows-1252, passwords of
// one letter, a database a killed writer left mid-transaction, a WAL
// database the station's user may not write.

#include "host/dll/Conexao.h"
#include "platform/core/Win1252.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TADOConnection.h"
#include "../../support/OutroUsuario.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns the outcome into text, so that one comparison covers both a failure's message and success,
// which reads "(no error)".
std::string erroDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// A database of one table with enough rows that a transaction over all of
// them spills to the file.
void criaBanco(const std::string& caminho, bool wal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(caminho.c_str(), &db), SQLITE_OK);
    // WAL mode is recorded in the database file, so whoever opens it later finds it in that mode
    // too.
    std::string sql = wal ? "PRAGMA journal_mode=WAL;" : "";
    sql += "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
           "WHERE i < 3000) INSERT INTO t SELECT randomblob(1000) FROM n;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection also removes the -wal and -shm files, so the next reader of a
    // WAL database has to create them again.
    sqlite3_close(db);
}

class Estacao : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        pasta_ = dir_.path().toStdString();
        qputenv("ZEL_DIR_ESTACAO", dir_.path().toUtf8());
        // A connection string inherited from the shell could otherwise take the place of the one
        // for this test's folder.
        qunsetenv("ZEL_STRING_CONEXAO");
    }
    void TearDown() override {
        qunsetenv("ZEL_DIR_ESTACAO");
        qunsetenv("ZEL_STRING_CONEXAO");
    }
    // The connect the module makes: the station's setting, read-only.
    std::string conecta() {
        zel::TADOConnection c;
        // The setting is read inside erroDe as well, so an unreadable conexao.ini comes back as
        // text just like a failed Open.
        return erroDe([&] {
            c.ConnectionString = zel::externalText(dll::GetStringConexZel(""));
            c.Open();
        });
    }

    QTemporaryDir dir_;
    std::string pasta_;
};

TEST_F(Estacao, a_fifo_as_setting_or_database_is_refused_at_once) {
    // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((pasta_ + "/zel.db").c_str(), 0644), 0);
    EXPECT_EQ(conecta(), "cannot open the database " + pasta_ + "/zel.db: not a regular file (a FIFO)");
    // The database tool opens it for writing: SQLite would wait on it.
    zel::TADOConnection escrita;
    escrita.Mode = zel::ConnectMode::ReadWrite;
    escrita.ConnectionString = zel::externalText(dll::GetStringConexZel(""));
    EXPECT_EQ(erroDe([&] { escrita.Open(); }),
              "cannot connect to the SQLite database " + pasta_ + "/zel.db: not a regular file (a FIFO)");
    // Both FIFOs are now in the folder and the message must name conexao.ini, because the setting
    // is read before any database is tried.
    ASSERT_EQ(::mkfifo((pasta_ + "/conexao.ini").c_str(), 0644), 0);
    // The message is in Windows-1252, one byte a letter: \xE3 is the a with tilde, which UTF-8
    // would write as \xC3\xA3.
    EXPECT_EQ(conecta(), "N\xE3o foi poss\xEDvel ler o arquivo de conex\xE3o " + pasta_ +
                             "/conexao.ini: not a regular file (a FIFO)");
}

TEST_F(Estacao, settings_in_utf8_are_used_as_utf8) {
    // A folder in letters Windows-1252 lacks: its database is found.
    const std::string chines = pasta_ + "/\xE6\x95\xB0\xE6\x8D\xAE";
    ::mkdir(chines.c_str(), 0755);
    criaBanco(chines + "/zel.db", false);
    qputenv("ZEL_DIR_ESTACAO", QByteArray::fromStdString(chines));
    EXPECT_EQ(conecta(), "(no error)");

    // A password in them reaches the driver whole; one from a Windows
    // station's file is read as Windows-1252.
    const struct { const char* setting; const char* password; } casos[] = {
        {"Provider=PostgreSQL;Host=db;Password=\xE5\xAF\x86\xE7\xA0\x81", "\xE5\xAF\x86\xE7\xA0\x81"},
        {"Provider=PostgreSQL;Host=db;Password=Jos\xE9", "Jos\xC3\xA9"},
    };
    // The first password is valid UTF-8 and stays as it is. In the second, \xE9 ends the string
    // with no continuation bytes, so it cannot be UTF-8; read as Windows-1252 it is U+00E9, the
    // \xC3\xA9 expected.
    for (const auto& c : casos) {
        qputenv("ZEL_STRING_CONEXAO", c.setting);
        const auto cs = zel::ConnectionString::parse(zel::externalText(dll::GetStringConexZel("")));
        EXPECT_EQ(cs.value(QStringLiteral("Password")), QString::fromUtf8(c.password)) << c.setting;
    }
}

TEST_F(Estacao, masking_never_garbles_a_message) {
    // The module's own texts are left as they are; a driver's is masked
    // where it quotes the password, never inside a word.
    const std::string sem = erroDe([] {
        // This connection has no password, so its message is the reference that the ones below
        // must equal.
        zel::TADOConnection c;
        c.Mode = zel::ConnectMode::ReadWrite;
        c.ConnectionString = QStringLiteral("Provider=SQLite;Data Source=/nonexistent-folder/zel.db");
        c.Open();
    });
    ASSERT_NE(sem.find("cannot connect to the SQLite database /nonexistent-folder/zel.db"), std::string::npos) << sem;
    // Each of these passwords occurs in the message itself, "o" in "cannot" and "SQLite" even as a
    // whole word, so a search and replace over the full text would change it.
    for (const char* senha : {"o", "e", "connect", "SQLite", "zel"}) {
        zel::TADOConnection c;
        c.Mode = zel::ConnectMode::ReadWrite;
        c.ConnectionString =
            QStringLiteral("Provider=SQLite;Data Source=/nonexistent-folder/zel.db;Password=") + senha;
        EXPECT_EQ(erroDe([&] { c.Open(); }), sem) << senha;
    }
    const struct { const char* texto; const char* senha; const char* mascarado; } casos[] = {
        {"login zel/pw1 failed, pw1 again", "pw1", "login zel/*** failed, *** again"},
        {"connect: bad password o", "o", "connect: bad password ***"},
        {"PWD=o;UID=zel", "o", "PWD=***;UID=zel"},
        {"key 'a;b' refused", "a;b", "key '***' refused"},
        {"senha @x! recusada", "@x!", "senha *** recusada"},
    };
    // With the password "o", "connect: bad password o" loses only its last letter, since the
    // others stand inside words. "@x!" begins and ends with punctuation, so a rule that needs a
    // word character at the password's edges would miss it.
    for (const auto& c : casos)
        EXPECT_EQ(zel::scrubSecrets(QString::fromUtf8(c.texto), {QString::fromUtf8(c.senha)}),
                  QString::fromUtf8(c.mascarado));
}

// A writer that dies inside its transaction leaves a hot journal.
void escritorMorreNaTransacao(const std::string& banco) {
    const pid_t filho = ::fork();
    // The child leaves through _exit with its connection open: a close would roll the transaction
    // back and delete the journal, and a normal return would run the rest of the test twice.
    if (filho == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(banco.c_str(), &db);
        // The rows take about 3 MB and the cache is set to one page, so SQLite must write changed
        // pages to the database before any commit, after saving the originals in the journal.
        sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE t SET x = x || 'y';", nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    // The child's file locks are gone once it has been reaped. While a writer still holds its
    // lock, SQLite does not take the journal for a hot one.
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_EQ(::access((banco + "-journal").c_str(), F_OK), 0);
}

// Shared ending of two messages: a failed connect and a failed statement each put their own words
// in front.
std::string transacaoInacabada(const std::string& banco) {
    return "the file holds an unfinished transaction (a program stopped while it wrote it) that must "
           "be rolled back, which a read-only connection cannot do: open " + banco +
           " once with a program that may write it";
}

TEST_F(Estacao, a_database_left_mid_transaction_says_so) {
    const std::string banco = pasta_ + "/zel.db";
    criaBanco(banco, false);
    escritorMorreNaTransacao(banco);
    EXPECT_EQ(conecta(), "cannot connect to the SQLite database " + banco + ": " + transacaoInacabada(banco));
}

TEST_F(Estacao, a_writer_that_dies_after_the_connect_is_named_at_the_next_statement) {
    const std::string banco = pasta_ + "/zel.db";
    criaBanco(banco, false);
    zel::TADOConnection c;
    c.ConnectionString = zel::externalText(dll::GetStringConexZel(""));
    c.Open();
    // Must come after Open: the connect then finds a whole database, and the SELECT is the first
    // to meet the journal.
    escritorMorreNaTransacao(banco);
    EXPECT_EQ(erroDe([&] { c.Execute(QStringLiteral("SELECT count(*) FROM t")); }),
              "cannot run a statement on the connection: " + transacaoInacabada(banco));
}

TEST_F(Estacao, a_wal_database_the_station_may_not_write_says_so) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the reader as nobody";
    const std::string banco = pasta_ + "/zel.db";
    criaBanco(banco, true);
    ::chmod(pasta_.c_str(), 0755);
    ::chmod(banco.c_str(), 0644);
    // The reader is a separate program because this process is root, which the mode bits set above
    // do not stop. For the other user they allow reading the database but creating nothing beside
    // it.
    const zel::teste::ProgramaParaOutroUsuario abre(ABRE_SQLITE);
    const std::string cmd = abre.Linha() + " '" + banco + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string saida;
    char buf[512];
    // Reads to the end before pclose, so that the program finishes by itself and is not cut off by
    // a closed pipe.
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        saida.append(buf, n);
    // abre_sqlite returns 1 when the open throws; a wrong argument count would give 2.
    EXPECT_EQ(WEXITSTATUS(::pclose(p)), 1);
    // rfind from position 0 can match only at the start, so this checks a prefix and leaves open
    // what follows the parenthesis.
    EXPECT_EQ(saida.rfind("cannot connect to the SQLite database " + banco +
                              ": it is a WAL-mode database, which needs its shared-memory file " + banco +
                              "-shm and write-ahead log " + banco + "-wal, and this user may not create "
                              "or write them (",
                          0),
              0u)
        << saida;
}

} // namespace
