// Databases as restaurants have them: text columns of no declared width, and
// a legacy PostgreSQL database in SQL_ASCII that holds Windows-1252 bytes.

#include "BancoTeste.h"

#include "host/wbn/ModeloPesquisa.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/TDataSetProvider.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

using namespace Srv_Vmk00461;
using teste::BancoTeste;
using teste::Motor;

namespace {

std::string nomeDoMotor(const ::testing::TestParamInfo<Motor>& i) { return teste::nomeMotor(i.param); }

// The packet row whose column col holds text.
int linhaCom(const zel::DataPacket& p, const char* coluna, const std::string& texto) {
    // A negative index means no such column; the loop tests it before any cast to size_t, so a
    // missing column also ends in -1. A null cell never matches, even when the text sought is
    // empty.
    const int c = p.indexOf(coluna);
    for (std::size_t i = 0; c >= 0 && i < p.rowCount(); ++i)
        if (!p.isNull(i, std::size_t(c)) && p.bytes(i, std::size_t(c)) == texto)
            return int(i);
    return -1;
}

class TextoSemLargura : public ::testing::TestWithParam<Motor> {};

TEST_P(TextoSemLargura, is_a_string_as_wide_as_its_longest_value_shown_and_filtered_as_text) {
    BancoTeste banco(GetParam());
    // Windows-1252 bytes, one per character: 4 + 1 + 9 = 14, the width expected of NOME below.
    const std::string joao = "Jo\xE3o Concei\xE7\xE3o";
    // More than the 65535 that a two-byte length prefix can count.
    const std::string enorme(70000, 'z');
    zel::DataPacket p;
    try {
        banco.escrita().Execute(QStringLiteral("CREATE TABLE LIVRE (NOME TEXT, COMANDA TEXT, OBS VARCHAR, VAZIO TEXT, "
                                     "LONGO TEXT, ENORME TEXT)"));
        const QString insere = QStringLiteral("INSERT INTO LIVRE VALUES (?, ?, ?, NULL, ?, ?)");
        // A null that still carries the string type, so it can be bound as a parameter and stored
        // as NULL.
        const QVariant nulo(QMetaType::fromType<QString>());
        banco.executa(insere, {zel::toQString(joao), QStringLiteral("42"), QStringLiteral("ok"),
                               QString(300, QLatin1Char('x')), nulo});
        banco.executa(insere, {QStringLiteral("Ana"), QStringLiteral("7"), QStringLiteral(""), QStringLiteral("y"),
                               QString::fromStdString(enorme)});

        zel::TADOConnection c;
        c.ConnectionString = banco.conexao();
        c.Open();
        zel::TADOQuery q;
        q.SetConnection(&c);
        // The order fixes the row numbers used below: Ana is row 0 and João row 1, though João was
        // inserted first.
        q.SetSQL({QStringLiteral("SELECT * FROM LIVRE ORDER BY NOME")});
        zel::TDataSetProvider dsp;
        dsp.DataSet = &q;
        p = dsp.GetData();
    } catch (const std::exception& e) {
        // FAIL also returns from the test, so nothing below runs on a packet that was never
        // filled.
        FAIL() << e.what();
    }

    struct Esperado {
        const char* nome;
        int largura;
        std::uint16_t tamanho; // bytes of the length prefix
    };
    // Widths come from the data: COMANDA holds 42 and 7, hence 2. VAZIO is NULL in both rows and
    // still gets width 1. LONGO has 300 bytes, past the 255 of a one-byte prefix, hence a prefix
    // of 2.
    for (const Esperado& e : {Esperado{"NOME", 14, 1}, {"COMANDA", 2, 1}, {"OBS", 2, 1}, {"VAZIO", 1, 1},
                              {"LONGO", 300, 2}}) {
        const int c = p.indexOf(e.nome);
        ASSERT_GE(c, 0) << e.nome;
        const zel::FieldDef& f = p.fields()[std::size_t(c)];
        EXPECT_EQ(f.type, zel::FieldType::String) << e.nome;
        EXPECT_EQ(f.width, e.largura) << e.nome;
        EXPECT_EQ(f.size, e.tamanho) << e.nome;
    }
    // past what a string field holds: a memo, never a cut value
    const int c = p.indexOf("ENORME");
    ASSERT_GE(c, 0);
    EXPECT_EQ(p.fields()[std::size_t(c)].type, zel::FieldType::Bytes);
    EXPECT_EQ(p.fields()[std::size_t(c)].subtype, "Text");
    // Compares all 70000 bytes, so a shortened value would give -1 instead of Ana's row.
    ASSERT_EQ(linhaCom(p, "ENORME", enorme), 0);

    ASSERT_EQ(linhaCom(p, "NOME", joao), 1);
    EXPECT_EQ(linhaCom(p, "COMANDA", "42"), 1);
    // The empty text is found as a value, which shows that it did not turn into NULL on the way.
    EXPECT_EQ(linhaCom(p, "OBS", ""), 0);

    // The pick list shows and filters the texts; the value handed back is
    // the text as stored.
    zel::TClientDataSet cds("cdsLivre");
    cds.SetData(p);
    Pkg_Wbn00738::ModeloPesquisa m(cds);
    const int nome = p.indexOf("NOME"), comanda = p.indexOf("COMANDA");
    EXPECT_EQ(m.data(m.index(1, nome), Qt::DisplayRole).toString(), QString::fromUtf8("João Conceição"));
    EXPECT_EQ(m.data(m.index(1, comanda), Qt::DisplayRole).toString(), QStringLiteral("42"));
    struct Filtro {
        QString texto;
        std::vector<int> linhas;
    };
    // Filtering ignores case and accents: joao finds João. The last two texts are the hex digits
    // of the bytes of 42 and Jo; they would match only if the columns were taken for binary and
    // shown as hex.
    for (const Filtro& f : {Filtro{QStringLiteral("42"), {1}}, {QStringLiteral("joao"), {1}},
                            {QStringLiteral("3432"), {}}, {QStringLiteral("4A6F"), {}}}) {
        m.Filtra(f.texto);
        std::vector<int> vistas;
        for (int r = 0; r < m.rowCount(); ++r)
            vistas.push_back(m.linhaDoPacote(r));
        // The view's rows are renumbered by the filter, so the comparison uses the packet rows
        // they map back to.
        EXPECT_EQ(vistas, f.linhas) << f.texto.toStdString();
    }
    // First and Next stop at packet row 1, João's. The dataset gives his name in the Windows-1252
    // bytes, unlike the model, which gave Unicode above.
    cds.First();
    cds.Next();
    EXPECT_EQ(cds.FieldByName("COMANDA").AsString(), "42");
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), joao);
}

INSTANTIATE_TEST_SUITE_P(motores, TextoSemLargura, ::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                         nomeDoMotor);

// A Windows-1252 text as an SQL literal for a database of that encoding: in
// SQL_ASCII the bytes themselves, as older stations stored them; elsewhere
// the characters, which the server keeps in its own encoding.
QString literal(const QString& encoding, const std::string& w1252) {
    if (encoding != u"SQL_ASCII")
        return u'\'' + zel::toQString(w1252) + u'\'';
    QString s = QStringLiteral("E'");
    // The byte must be unsigned, or those from 0x80 up could be negative and pass for ASCII. Such
    // a byte becomes a backslash and three octal digits, 0xE3 giving \343; PostgreSQL reads at
    // most three, so a digit that follows stays text.
    for (unsigned char b : w1252)
        s += b < 0x80 ? QString(QChar(b)) : QStringLiteral("\\%1").arg(b, 3, 8, QLatin1Char('0'));
    return s + u'\'';
}

// The parameter is the encoding the database is created with; the engine is PostgreSQL throughout.
class Codificacao : public ::testing::TestWithParam<const char*> {};

TEST_P(Codificacao, accented_rows_list_filter_and_compare_as_stored) {
    const QString enc = QString::fromLatin1(GetParam());
    // The last literal is split because a hex escape takes every hex digit after it: unsplit, the
    // 1 would become part of the escape.
    const std::string joao = "Jo\xE3o Concei\xE7\xE3o", acao = "A\xE7\xE3o", se = "S\xE9" "1";
    // Held by pointer so that it can be created inside the try, where a failure is reported, and
    // still live until the test ends.
    std::unique_ptr<BancoTeste> banco;
    try {
        banco = std::make_unique<BancoTeste>(Motor::PostgreSQL, enc);
        banco->preencheFixture();
        banco->executa(QStringLiteral("UPDATE CONSUMIDOR SET NMCONSUMIDOR = %1 WHERE CDCONSUMIDOR = 'C1'")
                           .arg(literal(enc, joao)));
        // Sale 50 ties the accented texts together: its branch is also that of the COMANDAVEN row
        // below, and its consumer is C1, just renamed.
        banco->executa(QStringLiteral("INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL, CDCONSUMIDOR) "
                                      "VALUES ('50', %1, 'C1')")
                           .arg(literal(enc, se)));
        banco->executa(QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, DSCOMANDA, NRVENDAREST) "
                                      "VALUES (%1, %2, '50')")
                           .arg(literal(enc, se), literal(enc, acao)));
        banco->executa(QStringLiteral("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL) "
                                      "VALUES ('04CAFE9000', %1)")
                           .arg(literal(enc, acao)));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Declared after banco, so it is destroyed before the database it was given.
    const teste::ModuloApontado modulo(banco->conexao());
    rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);

    // the whole list, the accented consumer among the rest
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    // The result may be something other than a packet; its text is then printed as the reason.
    ASSERT_TRUE(lista.isPacket()) << lista.AsString();
    EXPECT_EQ(lista.AsPacket().rowCount(), 8u);
    EXPECT_GE(linhaCom(lista.AsPacket(), "NMCONSUMIDOR", joao), 0);

    // an accented branch compared on the server
    const zel::OleVariant filial = getConsComan(zel::toQString(se));
    ASSERT_TRUE(filial.isPacket()) << filial.AsString();
    ASSERT_EQ(filial.AsPacket().rowCount(), 1u);
    EXPECT_EQ(linhaCom(filial.AsPacket(), "DSCOMANDA", acao), 0);
    EXPECT_EQ(linhaCom(filial.AsPacket(), "NMCONSUMIDOR", joao), 0);

    const ComandaMifare cartao = consultaComandaMifare(QStringLiteral("04CAFE9000"));
    EXPECT_TRUE(cartao.ok) << cartao.texto;
    // The text comes back in Windows-1252 whatever the database's encoding.
    EXPECT_EQ(cartao.texto, acao);

    zel::TClientDataSet cds("cdsConsComan");
    cds.SetData(lista);
    Pkg_Wbn00738::ModeloPesquisa m(cds);
    // Typed with the accent but in lower case and cut short, it must still leave one row.
    m.Filtra(QString::fromUtf8("joão conc"));
    ASSERT_EQ(m.rowCount(), 1);
    // Row 0 of the filtered view is mapped back to its packet row before the stored bytes are
    // read.
    EXPECT_EQ(lista.AsPacket().bytes(std::size_t(m.linhaDoPacote(0)),
                                     std::size_t(lista.AsPacket().indexOf("NMCONSUMIDOR"))),
              joao);
}

// SQL_ASCII takes the escaped bytes from literal and the others take characters, yet all four must
// yield the same bytes.
INSTANTIATE_TEST_SUITE_P(bancos, Codificacao, ::testing::Values("SQL_ASCII", "UTF8", "LATIN1", "WIN1252"));

} // namespace
