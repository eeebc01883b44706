// zeldb init --demo on a fresh database makes data that the search and the
// card lookup can use, on SQLite and PostgreSQL.

#include "BancoTeste.h"

#include "platform/cds/TClientDataSet.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Srv_Vmk00461;
using teste::Motor;

namespace {

// What one run of the program left behind. An rc of -1 means it gave no exit code of its own, so
// it matches none of the codes 0, 1 and 2 that the tests expect.
struct Saida {
    int rc = -1;
    std::string out, err;
};

// Runs the program named by ZEL_ZELDB to its end and collects both streams. The default
// environment is read at each call, so variables set by the test at that moment are passed on.
Saida zeldb(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZEL_ZELDB"), args);
    Saida s;
    // Also false when the program could not be started. The early return leaves rc at -1, and the
    // destructor of QProcess kills a run that is still going.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "zeldb did not finish: " << p.errorString().toStdString();
        return s;
    }
    // After a crash exitCode() has no meaning, so it is read only for a normal exit.
    s.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = p.readAllStandardOutput().toStdString();
    s.err = p.readAllStandardError().toStdString();
    return s;
}

// The module's two functions on the database of that connection string.
class Uso {
public:
    // The variable is set before the data module is made and connected, so that the connection
    // opened here is to the database under test.
    explicit Uso(const QString& conexao) {
        qputenv("ZEL_STRING_CONEXAO", conexao.toUtf8());
        rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
        rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
    }
    // Later runs of zeldb copy this process's environment, so the variable must not outlive the
    // object.
    ~Uso() {
        delete rdmTecladoGenerico;
        qunsetenv("ZEL_STRING_CONEXAO");
    }
};

class zeldb_init : public ::testing::TestWithParam<Motor> {};

// The program writes the database and the module reads it back through the same connection string,
// so the two must agree on schema, data and text encoding.
TEST_P(zeldb_init, demo_serves_the_search_and_the_card_reader) {
    QTemporaryDir dir;
    // Stays empty for SQLite. It is declared at the top of the test so that the PostgreSQL
    // database lives until the last zeldb run below.
    std::unique_ptr<teste::BancoTeste> pg;
    QString conexao = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("novo.db"));
    if (GetParam() == Motor::PostgreSQL) {
        // A server that cannot be used fails the test with its message instead of skipping it.
        try {
            pg = std::make_unique<teste::BancoTeste>(Motor::PostgreSQL);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        conexao = pg->conexao();
    }
    const Saida s = zeldb({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--conexao"), conexao});
    ASSERT_EQ(s.rc, 0) << s.err;
    // The output must name a demo card, the same one that is looked up further down.
    EXPECT_NE(s.out.find("04A1B2C3D4E5F69000"), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("Password"), std::string::npos);

    {
        // The inner block closes the module's connection before init runs again on the same
        // database.
        Uso uso(conexao);
        const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
        // getConsComan reports an error as text in place of a packet, so that text is printed when
        // the check fails.
        ASSERT_TRUE(lista.isPacket()) << lista.AsString();
        zel::TClientDataSet cds("cdsConsComan");
        for (const char* f : {"CDCLIENTE", "CDCONSUMIDOR", "NMCONSUMIDOR", "CDIDCONSUMID", "CDEXCONSUMID",
                              "NRCPFRESPCON", "NRRGCONSUMID", "DSCOMANDA", "CDTIPOCONS"})
            cds.AddPersistentField(zel::FieldDecl{f, zel::FieldType::String, 50, {}, 21, true});
        cds.SetData(lista);
        // 30 table comandas plus RES, PKR, DLV and res1; RES1, PKR_A, DLV99... left out
        EXPECT_EQ(cds.RecordCount(), 34);
        int comConsumidor = 0;
        bool joao = false;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            comConsumidor += !cds.FieldByName("NMCONSUMIDOR").IsNull();
            // The name comes back in single-byte text, where "ã" is 0xE3, not the two bytes of
            // UTF-8.
            joao = joao || cds.FieldByName("NMCONSUMIDOR").AsString() == "Jo\xE3o da Silva";
            // The comparison is case-sensitive: res1 belongs to the 34 rows, RES1 does not.
            EXPECT_NE(cds.FieldByName("DSCOMANDA").AsString(), "RES1");
        }
        EXPECT_EQ(comConsumidor, 12);
        EXPECT_TRUE(joao);
        // The second branch has its own rows, which shows that the list is filtered by branch.
        const zel::OleVariant outra = getConsComan(QStringLiteral("0002"));
        ASSERT_TRUE(outra.isPacket());
        EXPECT_EQ(outra.AsPacket().rowCount(), 8u);

        EXPECT_EQ(consultaComandaMifare(QStringLiteral("04A1B2C3D4E5F69000")).texto, "7");
        EXPECT_EQ(consultaComandaMifare(QStringLiteral("04A1B2C3D4E5039000")).texto, "3");
        // A card without a comanda is a successful lookup with an empty text. Checking ok keeps it
        // apart from a failed query.
        const ComandaMifare semComanda = consultaComandaMifare(QStringLiteral("04C0FFEE0000019000"));
        EXPECT_TRUE(semComanda.ok);
        EXPECT_EQ(semComanda.texto, "");
    }

    // a second init does not overwrite what is there, unless asked to
    const Saida denovo = zeldb({QStringLiteral("init"), QStringLiteral("--conexao"), conexao});
    // Refusing is exit code 1, a failed run, as opposed to 2 for wrong usage. With --recriar the
    // same call succeeds.
    EXPECT_EQ(denovo.rc, 1);
    EXPECT_NE(denovo.err.find("already holds"), std::string::npos) << denovo.err;
    EXPECT_EQ(zeldb({QStringLiteral("init"), QStringLiteral("--recriar"), QStringLiteral("--conexao"), conexao}).rc, 0);
}

// The engine's name becomes part of the test name, so nomeMotor must give only characters that
// GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(motores, zeldb_init, ::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                         [](const auto& i) { return teste::nomeMotor(i.param); });

class zeldb_check : public ::testing::TestWithParam<Motor> {};

// Checks a complete database first, then the same one after a table and a column have been
// dropped.
TEST_P(zeldb_check, counts_the_rows_and_names_what_is_missing) {
    std::unique_ptr<teste::BancoTeste> banco;
    try {
        banco = std::make_unique<teste::BancoTeste>(GetParam());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    banco->preencheFixture();
    const QStringList args = {QStringLiteral("check"), QStringLiteral("--conexao"), banco->conexao()};
    Saida s = zeldb(args);
    ASSERT_EQ(s.rc, 0) << s.out << s.err;
    // The count must start with 1 to 9, so a table reported with 0 rows fails as well as one that
    // is absent.
    for (const char* t : {"CONSUMIDOR", "VENDAREST", "COMANDAVEN", "COMANDAZEL"})
        EXPECT_TRUE(QString::fromStdString(s.out).contains(
            QRegularExpression(QStringLiteral("\\n  %1 +[1-9][0-9]* rows\\n").arg(QLatin1String(t)))))
            << t << " in " << s.out;
    EXPECT_EQ(s.out.find("Password"), std::string::npos) << s.out;

    // DDL, which PostgreSQL does not prepare: run as it is.
    for (const char* sql : {"DROP TABLE VENDAREST", "ALTER TABLE CONSUMIDOR DROP COLUMN NRTELEFCONS"}) {
        QSqlQuery q(banco->escrita().database());
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << ": " << q.lastError().text().toStdString();
    }
    s = zeldb(args);
    EXPECT_EQ(s.rc, 1) << s.out << s.err;
    // A lost table is named alone and a lost column as TABLE.COLUMN. Both lines are looked for on
    // standard output, although the exit code is 1.
    EXPECT_NE(s.out.find("  VENDAREST   missing\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("zeldb: missing: CONSUMIDOR.NRTELEFCONS, VENDAREST\n"), std::string::npos) << s.out;
}

INSTANTIATE_TEST_SUITE_P(motores, zeldb_check, ::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                         [](const auto& i) { return teste::nomeMotor(i.param); });

// The connection variable is removed so that a value in the tester's own environment cannot decide
// the database. The file must then appear in the station folder.
TEST(zeldb, without_conexao_uses_the_station_setting) {
    QTemporaryDir dir;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZEL_STRING_CONEXAO"));
    env.insert(QStringLiteral("ZEL_DIR_ESTACAO"), dir.path());
    const Saida s = zeldb({QStringLiteral("init"), QStringLiteral("--demo")}, env);
    ASSERT_EQ(s.rc, 0) << s.err;
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("zel.db"))));
}

TEST(zeldb, bad_usage_and_bad_string_are_reported) {
    for (const char* a : {"--help", "-h", "--version"}) {
        const Saida ajuda = zeldb({QLatin1String(a)});
        EXPECT_EQ(ajuda.rc, 0) << a;
        EXPECT_TRUE(ajuda.err.empty()) << a << ": " << ajuda.err;
        // The third character tells the cases apart: it is "v" for --version, "h" for --help and
        // the closing null for -h, so the index stays in range.
        EXPECT_NE(ajuda.out.find(a[2] == 'v' ? "zeldb 1" : "zeldb check"), std::string::npos) << ajuda.out;
    }
    // Code 2 covers a missing command, an option that belongs to another command, an unknown
    // command and an option without its value.
    EXPECT_EQ(zeldb({}).rc, 2);
    EXPECT_EQ(zeldb({QStringLiteral("check"), QStringLiteral("--demo")}).rc, 2);
    EXPECT_EQ(zeldb({QStringLiteral("drop")}).rc, 2);
    EXPECT_EQ(zeldb({QStringLiteral("init"), QStringLiteral("--conexao")}).rc, 2);
    // The string is well formed but port 1 of the local machine should have no server, so this is
    // a failed run with code 1. The message must not repeat the password.
    const Saida s = zeldb({QStringLiteral("init"), QStringLiteral("--conexao"),
                           QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Password=naomostra")});
    EXPECT_EQ(s.rc, 1);
    EXPECT_NE(s.err.find("cannot connect"), std::string::npos) << s.err;
    EXPECT_EQ(s.err.find("naomostra"), std::string::npos) << s.err;
}

} // namespace
