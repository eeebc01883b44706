// The comanda data module on a real database, SQLite and PostgreSQL alike:
// the list of a branch, the comanda of a card, failures returned as text,
// and a connection reused while healthy and rebuilt once lost.

#include "BancoTeste.h"

#include "platform/cds/TClientDataSet.h"
#include "platform/db/ConnectionString.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <set>

using namespace Srv_Vmk00461;
using teste::BancoTeste;
using teste::Motor;

namespace {

// Each test gets its own freshly filled database and its own data module, built on the test's
// thread and not yet connected. The module is reached through the global rdmTecladoGenerico and
// the connection string through the environment, so two of these tests cannot run at once in one
// process.
class Modulo : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        try {
            banco = std::make_unique<BancoTeste>(GetParam());
            banco->preencheFixture();
        } catch (const std::exception& e) {
            // FAIL leaves SetUp here. GoogleTest then skips the test body but still runs TearDown,
            // where deleting the null module pointer does nothing.
            FAIL() << e.what();
        }
        apontaPara(banco->conexao());
        // A module left over from another test would bring its session to that test's database
        // along, so the setup stops rather than replace it.
        ASSERT_EQ(rdmTecladoGenerico, nullptr);
        rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
        // Counts the fetches of the connection string, one per connect.
        auto original = rdmTecladoGenerico->adcTecladoGenerico->BeforeConnect;
        // The wrapper keeps a copy of the handler it replaces and calls it after counting, so the
        // module still gets its string. Counting first means a connect that fails afterwards is
        // counted too.
        rdmTecladoGenerico->adcTecladoGenerico->BeforeConnect = [this, original](QObject* s) {
            ++buscas;
            original(s);
        };
    }
    void TearDown() override {
        // The module goes before the database it may still have a session on. Its deletion is
        // expected to clear the global itself; the assignment below keeps a failed expectation
        // from leaving a dangling pointer to the next test.
        delete rdmTecladoGenerico;
        EXPECT_EQ(rdmTecladoGenerico, nullptr);
        rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_STRING_CONEXAO");
        banco.reset();
    }

    // Takes effect at the next connect only: a module that is already connected keeps its session
    // and does not look at the variable again.
    static void apontaPara(const QString& conexao) { qputenv("ZEL_STRING_CONEXAO", conexao.toUtf8()); }

    // What a caller does before each call: connect unless connected.
    static void conecta() { rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true); }

    // The comandas of a branch, sorted, as the list gives them.
    static std::vector<std::string> comandas(const std::string& filial) {
        // On a connected module this step fetches no string and opens no session, so the helpers
        // can be called repeatedly without moving buscas.
        conecta();
        const zel::OleVariant r = getConsComan(zel::toQString(filial));
        if (!r.isPacket()) {
            // FAIL cannot be used in a function that returns a value. The failure recorded here
            // also keeps an error text from passing for an empty list in tests that expect no
            // rows.
            ADD_FAILURE() << "getConsComan returned " << (r.isText() ? r.AsString() : "nothing");
            return {};
        }
        const zel::DataPacket& p = r.AsPacket();
        const int col = p.indexOf("DSCOMANDA");
        EXPECT_GE(col, 0);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < p.rowCount(); ++i)
            out.emplace_back(p.bytes(i, std::size_t(col)));
        // Byte order, whatever order the query gives: digits, then capitals, then small letters,
        // so "RES" comes before "pkr_a". Expected lists must be written in that order.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Connects first, as a caller must. In the result, texto is the comanda when ok is true and
    // the error text when it is false.
    static ComandaMifare cartao(const QString& id) {
        conecta();
        return consultaComandaMifare(id);
    }

    std::unique_ptr<BancoTeste> banco;
    // Connection strings fetched since SetUp, failed connects included; a test that expects 1 is
    // saying that the first session served every call.
    int buscas = 0;
};

std::string nomeDoMotor(const ::testing::TestParamInfo<Motor>& i) { return teste::nomeMotor(i.param); }

// Whether t holds every one of the parts, case ignored.
::testing::AssertionResult contemTudo(const std::string& t, std::initializer_list<std::string> partes) {
    std::string minusculo = t;
    std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(), ::tolower);
    // Each part is copied so that it can be lowered in place. The first one missing ends the check
    // and is shown in lower case, while the searched text is shown as it came.
    for (std::string p : partes) {
        std::transform(p.begin(), p.end(), p.begin(), ::tolower);
        if (minusculo.find(p) == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" lacks \"" << p << "\"";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(Modulo, queries_keep_their_sql_line_by_line) {
    // The spaces inside the lines and the two blank lines at the end are part of what is checked,
    // so tidying the SQL in the module breaks this test.
    const QStringList lista = rdmTecladoGenerico->adqConsComan->SQL();
    ASSERT_EQ(lista.size(), 11);
    EXPECT_EQ(lista[4], QStringLiteral(" WHERE (CV.CDFILIAL = :P_CDFILIAL      )"));
    EXPECT_EQ(lista[5], QStringLiteral("   AND (CV.DSCOMANDA NOT LIKE ('RES_%'))"));
    EXPECT_EQ(lista[9], QString());
    EXPECT_EQ(lista[10], QStringLiteral(" "));
    EXPECT_EQ(rdmTecladoGenerico->adqComandaMifare->SQLText(),
              QStringLiteral("SELECT DSCOMANDAZEL\n  FROM COMANDAZEL\n WHERE CDCARTAOMIFARE = :P_CDCARTAOMIFARE"));
    // Nothing has run yet, so the parameters are still null. The declared size of 16 is no limit
    // on what may be bound: the card lookup test passes 64 characters.
    for (zel::TADOQuery* q : {rdmTecladoGenerico->adqConsComan, rdmTecladoGenerico->adqComandaMifare}) {
        ASSERT_EQ(q->Parameters.Count(), 1);
        EXPECT_EQ(q->Parameters[0].Size, 16);
        EXPECT_TRUE(q->Parameters[0].IsNull());
    }
    EXPECT_EQ(rdmTecladoGenerico->adcTecladoGenerico->Provider, QStringLiteral("MSDAORA.1"));
    EXPECT_FALSE(rdmTecladoGenerico->adcTecladoGenerico->LoginPrompt);
}

// In LIKE, "_" stands for exactly one character and "%" for any run, so 'RES_%' drops "RES1" but
// keeps a bare "RES". SQLite's LIKE ignores ASCII case by default; there "res1" stays only if the
// session changes that.
TEST_P(Modulo, list_leaves_out_res_pkr_dlv_followed_by_more) {
    // "res1" and "pkr_a" stay: LIKE is case-sensitive, as on Oracle.
    EXPECT_EQ(comandas("0001"),
              (std::vector<std::string>{"1", "2", "3", "DLV", "PKR", "RES", "pkr_a", "res1"}));
}

// Comanda "1" exists in both branches, so only the branch tells the rows apart. Asking for 0001
// again after 0002 would show a parameter or a result left over from the call before.
TEST_P(Modulo, two_branches_never_share_rows) {
    EXPECT_EQ(comandas("0001").size(), 8u);
    EXPECT_EQ(comandas("0002"), (std::vector<std::string>{"1", "7"}));
    EXPECT_EQ(comandas("0001").size(), 8u);
}

// No rows is a success, not an error: the answer is still a packet with its field definitions,
// which a dataset can load. Text would mean a failure.
TEST_P(Modulo, branch_without_comandas_gives_fields_and_no_rows) {
    for (const char* filial : {"0003", "", "9999"}) {
        conecta();
        const zel::OleVariant r = getConsComan(zel::toQString(filial));
        ASSERT_TRUE(r.isPacket()) << filial << ": " << (r.isText() ? r.AsString() : "");
        EXPECT_EQ(r.AsPacket().rowCount(), 0u) << filial;
        EXPECT_GE(r.AsPacket().indexOf("NMCONSUMIDOR"), 0) << filial;
    }
}

// Spliced into the SQL, the first value would turn the condition into one that is true for every
// row. Bound, it is compared as a plain string and matches no branch; "%" is likewise an ordinary
// character to "=".
TEST_P(Modulo, branch_is_bound_not_spliced) {
    EXPECT_TRUE(comandas("0001' OR '1'='1").empty());
    EXPECT_TRUE(comandas("0001%").empty());
}

TEST_P(Modulo, list_carries_the_record_fields_with_consumer_or_nulls) {
    conecta();
    const zel::OleVariant r = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(r.isPacket()) << r.AsString();
    const zel::DataPacket& p = r.AsPacket();
    struct Esperado {
        const char* nome;
        int largura;
    };
    // The same widths are expected from every engine, including SQLite, which does not itself
    // enforce a declared text length.
    for (const Esperado& e : {Esperado{"CDCLIENTE", 21}, {"CDCONSUMIDOR", 21}, {"NMCONSUMIDOR", 50},
                              {"CDIDCONSUMID", 21}, {"CDEXCONSUMID", 21}, {"NRCPFRESPCON", 11},
                              {"NRRGCONSUMID", 20}, {"DSCOMANDA", 50}, {"CDTIPOCONS", 2}}) {
        const int c = p.indexOf(e.nome);
        ASSERT_GE(c, 0) << e.nome;
        const zel::FieldDef& f = p.fields()[std::size_t(c)];
        EXPECT_EQ(f.type, zel::FieldType::String) << e.nome;
        EXPECT_EQ(f.width, e.largura) << e.nome;
    }
    // numeric columns come as floating point, not as fixed-point decimals
    const int limite = p.indexOf("VRLIMCONSUMO");
    ASSERT_GE(limite, 0);
    EXPECT_EQ(p.fields()[std::size_t(limite)].type, zel::FieldType::Float);

    const int ds = p.indexOf("DSCOMANDA"), nome = p.indexOf("NMCONSUMIDOR"), cd = p.indexOf("CDCONSUMIDOR");
    // Counts the three comandas checked below. Without it, a row missing from the list would skip
    // its checks and the test would still pass.
    int vistos = 0;
    for (std::size_t i = 0; i < p.rowCount(); ++i) {
        const std::string comanda(p.bytes(i, std::size_t(ds)));
        if (comanda == "1") {
            ++vistos;
            // Windows-1252 bytes, as every text inside the module
            EXPECT_EQ(std::string(p.bytes(i, std::size_t(nome))), "Jo\xE3o Concei\xE7\xE3o");
            // std::get<double> throws if the value holds another type, so this relies on the Float
            // field checked above. 250.5 is exact in binary, which allows a comparison without
            // tolerance.
            EXPECT_EQ(std::get<double>(p.value(i, std::size_t(limite))), 250.5);
        } else if (comanda == "2" || comanda == "3") {
            // An inner join with the consumers would lose these two rows altogether.
            ++vistos; // no consumer row: nulls, still listed
            EXPECT_TRUE(p.isNull(i, std::size_t(nome))) << comanda;
            EXPECT_TRUE(p.isNull(i, std::size_t(cd))) << comanda;
        }
    }
    EXPECT_EQ(vistos, 3);
}

TEST_P(Modulo, list_loads_into_the_dialogs_dataset) {
    conecta();
    const zel::OleVariant r = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(r.isPacket()) << r.AsString();
    zel::TClientDataSet cds("cdsConsComan");
    for (const char* f : {"CDCLIENTE", "CDCONSUMIDOR", "NMCONSUMIDOR", "CDIDCONSUMID", "CDEXCONSUMID",
                          "NRCPFRESPCON", "NRRGCONSUMID", "DSCOMANDA", "CDTIPOCONS"})
        cds.AddPersistentField(zel::FieldDecl{f, zel::FieldType::String, 21, {}, 21, true});
    // The packet also carries VRLIMCONSUMO, which is not among the declared fields; loading has to
    // cope with that and still deliver all eight rows.
    cds.SetData(r);
    EXPECT_EQ(cds.RecordCount(), 8);
    std::set<std::string> vistos;
    for (cds.First(); !cds.Eof(); cds.Next())
        vistos.insert(cds.FieldByName("DSCOMANDA").AsString());
    EXPECT_TRUE(vistos.count("res1"));
    EXPECT_FALSE(vistos.count("RES1"));
}

TEST_P(Modulo, card_lookup_finds_the_whole_identifier) {
    struct Caso {
        QString id;
        std::string comanda;
    };
    // The first two identifiers differ only by the trailing 9000, so a prefix match would mix them
    // up. The runs of 64 and 63 letters would become equal if the value were cut to 16. A null
    // comanda, an unknown card and an empty identifier all give success with an empty text.
    for (const Caso& c : {Caso{QStringLiteral("04A1B2C3D4E5F69000"), "1"},
                          Caso{QStringLiteral("04A1B2C3D4E5F6"), "2"},
                          Caso{QString(64, QLatin1Char('A')), "64"}, // past the declared size 16
                          Caso{QString(63, QLatin1Char('A')), "63"},
                          Caso{QStringLiteral("04000000000000009000"), ""},  // null comanda
                          Caso{QStringLiteral("FFFFFFFF9000"), ""},          // no row
                          Caso{QStringLiteral("04a1b2c3d4e5f69000"), ""},    // identifiers are upper case
                          Caso{QString(), ""}}) {
        const ComandaMifare r = cartao(c.id);
        EXPECT_TRUE(r.ok) << c.id.toStdString() << ": " << r.texto;
        EXPECT_EQ(r.texto, c.comanda) << c.id.toStdString();
        EXPECT_EQ(getComandaMifare(c.id).AsString(), c.comanda) << c.id.toStdString();
    }
    // left open on its last result until the next lookup
    EXPECT_TRUE(rdmTecladoGenerico->adqComandaMifare->Active());
}

// The query stays active, yet it must not keep a read lock: on SQLite an unfinished read can make
// another connection's write fail as busy.
TEST_P(Modulo, card_query_left_open_holds_up_no_writer) {
    ASSERT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    ASSERT_TRUE(rdmTecladoGenerico->adqComandaMifare->Active());
    // The host's till writes while the keypad's lookup stands open.
    ASSERT_NO_THROW(banco->executa(QStringLiteral("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL) "
                                                  "VALUES ('0455AA9000', '55')")));
    // The new row must be visible at once, so the lookup may answer neither from its earlier
    // result nor from an old snapshot.
    EXPECT_EQ(cartao(QStringLiteral("0455AA9000")).texto, "55");
}

TEST_P(Modulo, card_query_is_prepared_once_and_kept) {
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    // The prepared statement lasts as long as its session; a replaced session needs a second
    // prepare, as the lost-session test expects.
    EXPECT_EQ(rdmTecladoGenerico->adqComandaMifare->prepareCount(), 1u);
}

TEST_P(Modulo, second_dialog_reuses_the_open_connection) {
    ASSERT_EQ(comandas("0001").size(), 8u);
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    // A string that would no longer connect: a fetch would show.
    apontaPara(QStringLiteral("Provider=Nothing"));
    EXPECT_EQ(comandas("0002").size(), 2u);
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    EXPECT_EQ(buscas, 1);
    EXPECT_EQ(rdmTecladoGenerico->adcTecladoGenerico->generation(), 1u);
}

TEST_P(Modulo, failure_is_returned_and_a_healthy_connection_stays) {
    // A database without the tables: the statements fail, the session does not.
    BancoTeste vazio(GetParam());
    vazio.escrita(); // creates it
    apontaPara(vazio.conexao());
    // This is the first connect of the test, because SetUp leaves the module unconnected, so the
    // session goes to the empty database and not to the filled one.
    conecta();
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(lista.isText());
    // PostgreSQL's own message names the table in lower case
    EXPECT_TRUE(contemTudo(lista.AsString(), {"COMANDAVEN"}));
    const ComandaMifare r = consultaComandaMifare(QStringLiteral("04A1B2C3D4E5F69000"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.texto.find("adqComandaMifare"), std::string::npos) << r.texto;
    // The exported function returns a failure as text, just as it returns a comanda; only the ok
    // flag of consultaComandaMifare tells the two apart.
    EXPECT_EQ(getComandaMifare(QStringLiteral("04A1B2C3D4E5F69000")).AsString(), r.texto);
    // A failed statement must not be taken for a lost session, or each SQL error would cost a
    // reconnect.
    EXPECT_TRUE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    conecta();
    EXPECT_EQ(buscas, 1);
}

// The functions do not open a first connection themselves. That differs from a session that was
// open and got lost, which they replace within the call.
TEST_P(Modulo, functions_without_a_connection_return_the_error) {
    // The precondition broken: nothing connected the module first.
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(lista.isText());
    EXPECT_NE(lista.AsString().find("is not open"), std::string::npos) << lista.AsString();
    EXPECT_FALSE(consultaComandaMifare(QStringLiteral("X")).ok);
}

TEST_P(Modulo, activate_connects_quietly_and_deactivate_closes) {
    apontaPara(QStringLiteral("Provider=Nothing"));
    // Activation swallows the connect error that conecta would raise; the failure shows only in
    // Connected staying false, and a later activation tries again.
    rdmTecladoGenerico->MtsDataModuleActivate(nullptr); // does not raise
    EXPECT_FALSE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    apontaPara(banco->conexao());
    rdmTecladoGenerico->MtsDataModuleActivate(nullptr);
    EXPECT_TRUE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    rdmTecladoGenerico->MtsDataModuleDeactivate(nullptr);
    EXPECT_FALSE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
}

TEST_P(Modulo, connect_error_raises_from_the_callers_step) {
    apontaPara(QStringLiteral("Provider=Nothing"));
    EXPECT_THROW(conecta(), zel::Exception);
    EXPECT_FALSE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    // the next try fetches the string again
    apontaPara(banco->conexao());
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    // One fetch for the refused string and one for the good one.
    EXPECT_EQ(buscas, 2);
}

TEST_P(Modulo, errors_name_the_database_and_what_is_missing) {
    // The name the errors give the database: its file, or its name on the server.
    const std::string onde = banco->nome().toStdString();
    BancoTeste faltando(GetParam());
    try {
        // The full schema is built and then damaged before the module connects: the list lacks a
        // column and the card lookup a whole table, so each error has something different to name.
        faltando.criaEsquema();
        faltando.escrita().Execute(QStringLiteral("ALTER TABLE CONSUMIDOR DROP COLUMN CDCLIENTE"));
        faltando.escrita().Execute(QStringLiteral("DROP TABLE COMANDAZEL"));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    const std::string ondeFaltando = faltando.nome().toStdString();

    apontaPara(faltando.conexao());
    conecta();
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(lista.isText());
    EXPECT_TRUE(contemTudo(lista.AsString(), {ondeFaltando, "CDCLIENTE", "CONSUMIDOR"}));
    EXPECT_TRUE(contemTudo(consultaComandaMifare(QStringLiteral("04A1B2C3D4E5F69000")).texto,
                           {ondeFaltando, "COMANDAZEL"}));

    if (GetParam() != Motor::SQLite)
        return;
    // a file that is no database at all
    rdmTecladoGenerico->adcTecladoGenerico->Close();
    QFile f(QString::fromStdString(onde));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The content matters: SQLite takes an empty file for a new database. It also reads the header
    // only at first access, so the connect must touch the file for the error to come from this
    // step.
    f.write(QByteArray(4096, 'x'));
    f.close();
    apontaPara(banco->conexao());
    try {
        conecta();
        ADD_FAILURE() << "connected to a file that is no database";
    } catch (const std::exception& e) {
        EXPECT_TRUE(contemTudo(e.what(), {onde, "not a database"}));
    }
}

INSTANTIATE_TEST_SUITE_P(motores, Modulo, ::testing::Values(Motor::SQLite, Motor::PostgreSQL, Motor::Odbc),
                         nomeDoMotor);

// Only a server has sessions that can be lost.
class ModuloPg : public Modulo {};

TEST_P(ModuloPg, lost_session_is_replaced_within_the_call) {
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    banco->derrubaSessoes();

    conecta(); // still believed open: no connect here
    EXPECT_EQ(buscas, 1);
    // The lookup meets the dead session, which is closed; it runs again on
    // a new session, with the string fetched anew and the card query
    // prepared there.
    const ComandaMifare r = consultaComandaMifare(QStringLiteral("04A1B2C3D4E5F69000"));
    EXPECT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(r.texto, "1");
    EXPECT_TRUE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    EXPECT_EQ(buscas, 2);
    // The count runs on across sessions: one prepare on the dead session and one on its
    // replacement.
    EXPECT_EQ(rdmTecladoGenerico->adqComandaMifare->prepareCount(), 2u);
    EXPECT_EQ(comandas("0001").size(), 8u);
}

TEST_P(ModuloPg, lost_session_during_the_list_is_replaced_within_the_call) {
    EXPECT_EQ(comandas("0001").size(), 8u);
    banco->derrubaSessoes();
    // Called without conecta, so the replacement can only come from within the call itself.
    const zel::OleVariant r = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(r.isPacket()) << r.AsString();
    EXPECT_EQ(r.AsPacket().rowCount(), 8u);
    EXPECT_EQ(rdmTecladoGenerico->adcTecladoGenerico->generation(), 2u);
}

TEST_P(ModuloPg, a_session_that_cannot_be_replaced_fails_with_the_reason) {
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
    banco->derrubaSessoes();
    apontaPara(QStringLiteral("Provider=Nothing"));
    const ComandaMifare r = consultaComandaMifare(QStringLiteral("04A1B2C3D4E5F69000"));
    EXPECT_FALSE(r.ok);
    // The message must give the reason the reconnect failed, here the unusable provider, and not
    // just that the session was lost.
    EXPECT_NE(r.texto.find("Nothing"), std::string::npos) << r.texto;
    // Left closed, so the next caller's connect step fetches the string afresh and recovers.
    EXPECT_FALSE(rdmTecladoGenerico->adcTecladoGenerico->Connected());
    apontaPara(banco->conexao());
    EXPECT_EQ(cartao(QStringLiteral("04A1B2C3D4E5F69000")).texto, "1");
}

INSTANTIATE_TEST_SUITE_P(motores, ModuloPg, ::testing::Values(Motor::PostgreSQL, Motor::Odbc), nomeDoMotor);

class ModuloSenha : public Modulo {};

TEST_P(ModuloSenha, password_never_shows_in_an_error) {
    // The semicolon normally separates the keys of a connection string, so toString has to quote
    // this value. The check below looks only for the part before it, which also catches a password
    // cut short there.
    const QString senha = QStringLiteral("s3nh@-Secreta;x");
    auto cs = zel::ConnectionString::parse(banco->conexao());
    cs.set(QStringLiteral("Password"), senha);
    apontaPara(cs.toString());
    try {
        conecta();
        FAIL() << "connected with a wrong password";
    } catch (const std::exception& e) {
        const std::string t = e.what();
        EXPECT_EQ(t.find("s3nh@"), std::string::npos) << t;
        EXPECT_NE(t.find("PostgreSQL"), std::string::npos) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(motores, ModuloSenha, ::testing::Values(Motor::PostgreSQL), nomeDoMotor);

} // namespace
