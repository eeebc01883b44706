/*
 * Creates, checks and fills the keypad's tables over a connection the caller has opened. ddl() is
 * the one description of the schema: cria() runs it, and verifica() compares the live database
 * with the column names that colunas() reads out of the same text. cria() and preencheDemo() write
 * inside emTransacao(), so a statement that fails undoes the whole step. preencheDemo() needs the
 * tables to be there and free of its fixed keys, so it belongs after cria().
 */
#include "apps/zeldb/EsquemaZel.h"

#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <functional>

namespace zeldb {
namespace {

// Leaves by throwing, so callers need no return after it. The text passes through the connection's
// scrub() first, since it can carry driver errors and SQL, and is thrown as Windows-1252, which
// main() turns back into UTF-8.
[[noreturn]] void falha(zel::TADOConnection& c, const QString& texto) {
    throw zel::Exception(zel::toWin1252(c.scrub(texto)));
}

// Runs fn inside one transaction: all of it lands, or none.
void emTransacao(zel::TADOConnection& c, const QString& oQue, const std::function<void(QSqlDatabase&)>& fn) {
    // oQue completes the sentence "cannot ...", so callers pass a verb phrase such as "create the
    // schema".
    c.checkUsable(oQue);
    QSqlDatabase db = c.database();
    if (!db.transaction())
        falha(c, QStringLiteral("cannot %1: cannot start a transaction: %2").arg(oQue, db.lastError().text()));
    try {
        fn(db);
    } catch (...) {
        // Rolls back before rethrowing, whatever type fn threw, so the connection is not left
        // inside an open transaction. SQLite and PostgreSQL undo CREATE and DROP as well, so a
        // recreate that fails halfway keeps the old tables. Queries local to fn are already
        // destroyed at this point.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error is read before the rollback, which may replace lastError().
        const QString e = db.lastError().text();
        db.rollback();
        falha(c, QStringLiteral("cannot %1: the commit failed: %2").arg(oQue, e));
    }
}

// For statements whose result is not needed. simplified() turns the line breaks and indentation of
// the DDL into single spaces, so the error quotes the statement on one line. Both texts go into
// one arg() call, which substitutes in a single pass and leaves a "%2" inside the SQL alone.
void executa(zel::TADOConnection& c, QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        falha(c, QStringLiteral("cannot run \"%1\": %2").arg(sql.simplified(), q.lastError().text()));
}

// One prepared INSERT, run once per row; an empty text is stored as null.
class Insere {
public:
    // Builds one question mark per column: three columns give VALUES (?, ?, ?). Table and column
    // names enter the SQL as they are, so they must be plain identifiers; only row values are
    // bound. The object holds a reference to the connection and must not outlive it.
    Insere(zel::TADOConnection& c, QSqlDatabase& db, const QString& tabela, const QStringList& colunas)
        : c_(c), q_(db), tabela_(tabela) {
        QStringList marcas;
        for (int i = 0; i < colunas.size(); ++i)
            marcas << QStringLiteral("?");
        if (!q_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(tabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))))
            falha(c_, QStringLiteral("cannot prepare the insert into %1: %2").arg(tabela, q_.lastError().text()));
    }
    // The values must come in the order of the constructor's columns, one for each, because they
    // are bound by position.
    void operator()(const QVariantList& valores) {
        for (int i = 0; i < valores.size(); ++i) {
            const QVariant& v = valores[i];
            // The type is tested, not just the text, so only a QString can become null: a
            // consumption limit of 0 is stored as 0. The null keeps the QString type when it is
            // bound.
            const bool vazio = v.metaType().id() == QMetaType::QString && v.toString().isEmpty();
            q_.bindValue(i, vazio ? QVariant(QMetaType::fromType<QString>()) : v);
        }
        if (!q_.exec())
            falha(c_, QStringLiteral("cannot insert into %1: %2").arg(tabela_, q_.lastError().text()));
    }

private:
    zel::TADOConnection& c_;
    QSqlQuery q_;
    QString tabela_;
};

} // namespace

// A table added to the schema must appear both here and in ddl(). If it were only in ddl(),
// existentes() would not see it, cria() would not drop it, and the next recreate would stop at its
// CREATE TABLE.
QStringList EsquemaZel::tabelas() {
    return {QStringLiteral("CONSUMIDOR"), QStringLiteral("VENDAREST"), QStringLiteral("COMANDAVEN"),
            QStringLiteral("COMANDAZEL")};
}

// Entries run in order, so an index follows its table. The key of COMANDAVEN joins branch and
// comanda, which lets two branches use the same comanda number. COMANDAZEL has no key and its
// index is not unique, so the database accepts a card more than once. colunas() parses this text:
// keep one indented column per line and the opening "CREATE TABLE NAME (" as it is.
QStringList EsquemaZel::ddl() {
    // Text columns as wide as the comanda list record declares; a card
    // identifier of up to 32 bytes fits COMANDAZEL.CDCARTAOMIFARE.
    return {
        QStringLiteral("CREATE TABLE CONSUMIDOR (\n"
                       "  CDCLIENTE    VARCHAR(21) NOT NULL,\n"
                       "  CDCONSUMIDOR VARCHAR(21) NOT NULL,\n"
                       "  NMCONSUMIDOR VARCHAR(50),\n"
                       "  CDIDCONSUMID VARCHAR(21),\n"
                       "  CDEXCONSUMID VARCHAR(21),\n"
                       "  NRCPFRESPCON VARCHAR(11),\n"
                       "  NRRGCONSUMID VARCHAR(20),\n"
                       "  CDTIPOCONS   VARCHAR(2),\n"
                       "  NRTELEFCONS  VARCHAR(11),\n"
                       "  VRLIMCONSUMO NUMERIC(12,2),\n"
                       "  PRIMARY KEY (CDCONSUMIDOR)\n"
                       ")"),
        QStringLiteral("CREATE TABLE VENDAREST (\n"
                       "  NRVENDAREST  VARCHAR(10) NOT NULL,\n"
                       "  CDFILIAL     VARCHAR(4)  NOT NULL,\n"
                       "  NRMESA       VARCHAR(4),\n"
                       "  CDCONSUMIDOR VARCHAR(21),\n"
                       "  PRIMARY KEY (NRVENDAREST)\n"
                       ")"),
        QStringLiteral("CREATE TABLE COMANDAVEN (\n"
                       "  CDFILIAL    VARCHAR(4)  NOT NULL,\n"
                       "  DSCOMANDA   VARCHAR(50) NOT NULL,\n"
                       "  NRVENDAREST VARCHAR(10) NOT NULL,\n"
                       "  PRIMARY KEY (CDFILIAL, DSCOMANDA)\n"
                       ")"),
        QStringLiteral("CREATE INDEX IX_COMANDAVEN_VENDA ON COMANDAVEN (NRVENDAREST)"),
        QStringLiteral("CREATE TABLE COMANDAZEL (\n"
                       "  CDCARTAOMIFARE VARCHAR(64) NOT NULL,\n"
                       "  DSCOMANDAZEL   VARCHAR(50),\n"
                       "  CDFILIAL       VARCHAR(4)\n"
                       ")"),
        QStringLiteral("CREATE INDEX IX_COMANDAZEL_CARTAO ON COMANDAZEL (CDCARTAOMIFARE)"),
    };
}

namespace {

// The table's name as the database lists it (PostgreSQL folds unquoted
// names to lower case), or an empty text when it is not there.
QString nomeNaBase(const QStringList& listadas, const QString& tabela) {
    // For example, "CONSUMIDOR" finds a listed "consumidor" and returns the lower-case form.
    for (const QString& h : listadas)
        if (h.compare(tabela, Qt::CaseInsensitive) == 0)
            return h;
    return {};
}

} // namespace

// Returns the names in the schema's spelling, not the database's. cria() relies on that, as it
// looks them up with a case-sensitive contains().
QStringList EsquemaZel::existentes(zel::TADOConnection& conexao) {
    conexao.checkUsable(QStringLiteral("list the tables"));
    const QStringList ha = conexao.database().tables(QSql::Tables);
    QStringList r;
    for (const QString& t : tabelas())
        if (!nomeNaBase(ha, t).isEmpty())
            r << t;
    return r;
}

// An unknown table name gives an empty list.
QStringList EsquemaZel::colunas(const QString& tabela) {
    // Read from the DDL itself, so that the check cannot drift from it:
    // each column is an indented line "NAME TYPE".
    static const QRegularExpression coluna(QStringLiteral("^\\s+([A-Z][A-Z0-9_]*)\\s+[A-Z]"),
                                           QRegularExpression::MultilineOption);
    // The trailing " (" makes the whole table name match, not just its beginning, and the prefix
    // also passes over the CREATE INDEX entries.
    const QString inicio = QStringLiteral("CREATE TABLE ") + tabela + QStringLiteral(" (");
    QStringList r;
    for (const QString& sql : ddl()) {
        if (!sql.startsWith(inicio))
            continue;
        // The line "  NRMESA       VARCHAR(4)," yields NRMESA. The CREATE line and the closing
        // parenthesis are not indented and do not match, but "  PRIMARY KEY (...)" does, so
        // PRIMARY is dropped by name and cannot serve as a column name.
        for (auto it = coluna.globalMatch(sql); it.hasNext();) {
            const QString nome = it.next().captured(1);
            if (nome != QLatin1String("PRIMARY"))
                r << nome;
        }
    }
    return r;
}

// Gaps are returned as data, not thrown, so one call reports on all the tables. A table that is
// not there keeps an empty colunasFaltando and linhas at -1.
std::vector<TabelaVerificada> EsquemaZel::verifica(zel::TADOConnection& conexao) {
    conexao.checkUsable(QStringLiteral("check the tables"));
    QSqlDatabase db = conexao.database();
    const QStringList ha = db.tables(QSql::Tables);
    std::vector<TabelaVerificada> r;
    for (const QString& t : tabelas()) {
        TabelaVerificada v;
        v.nome = t;
        const QString nome = nomeNaBase(ha, t);
        v.existe = !nome.isEmpty();
        if (v.existe) {
            // record() gets the name as the database lists it, and column names are compared
            // without regard to case, because PostgreSQL reports them in lower case.
            const QSqlRecord registro = db.record(nome);
            for (const QString& c : colunas(t)) {
                bool tem = false;
                for (int i = 0; i < registro.count() && !tem; ++i)
                    tem = registro.fieldName(i).compare(c, Qt::CaseInsensitive) == 0;
                if (!tem)
                    v.colunasFaltando << c;
            }
            // A failed count is not an error here: linhas stays at -1 and the column check still
            // stands. The unquoted name works on both databases, since SQLite ignores its case and
            // PostgreSQL folds it.
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + t) && q.next())
                v.linhas = q.value(0).toLongLong();
        }
        r.push_back(std::move(v));
    }
    return r;
}

void EsquemaZel::cria(zel::TADOConnection& conexao, bool recriar) {
    // Looked up before the transaction starts, so a refusal for want of recriar changes nothing.
    const QStringList ja = existentes(conexao);
    if (!ja.isEmpty() && !recriar)
        falha(conexao, QStringLiteral("the database already holds the table(s) %1; init makes a fresh "
                                      "schema (use --recriar to drop and create them again)")
                           .arg(ja.join(QStringLiteral(", "))));
    emTransacao(conexao, QStringLiteral("create the schema"), [&](QSqlDatabase& db) {
        // Dropping in reverse creation order removes a later table before an earlier one it might
        // refer to. The DDL itself declares no foreign keys.
        QStringList inversa = tabelas();
        std::reverse(inversa.begin(), inversa.end());
        for (const QString& t : inversa)
            if (ja.contains(t))
                executa(conexao, db, QStringLiteral("DROP TABLE ") + t);
        // Dropping a table also removes its indexes, so the CREATE INDEX entries do not collide
        // with old ones.
        for (const QString& sql : ddl())
            executa(conexao, db, sql);
    });
}

// Keys are fixed, so a second run on the same tables breaks the primary key of CONSUMIDOR and is
// rolled back. The summary is filled while the rows go in, but reaches the caller only if the
// commit succeeds.
ResumoDemo EsquemaZel::preencheDemo(zel::TADOConnection& conexao) {
    ResumoDemo r;
    r.filiais = {QStringLiteral("0001"), QStringLiteral("0002")};
    emTransacao(conexao, QStringLiteral("fill the demo data"), [&](QSqlDatabase& db) {
        struct Consumidor {
            const char* nome;
            const char* cpf;
            const char* rg;
            const char* tipo;
            const char* telefone;
            double limite;
        };
        // UTF-8 here; the database holds Unicode text.
        const Consumidor consumidores[] = {
            {"João da Silva", "52998224725", "12.345.678-9", "01", "11987654321", 300},
            {"Maria Conceição Souza", "11144477735", "23.456.789-0", "01", "21998765432", 500},
            {"Antônio Pereira", "39053344705", "MG-12.345.678", "02", "31991234567", 150},
            {"Ana Luíza Gonçalves", "86288366757", "34.567.890-1", "01", "", 0},
            {"José Araújo Filho", "27431823012", "", "03", "51987651234", 1000},
            {"Fernanda Lima", "71428793860", "45.678.901-2", "01", "11955554444", 250.5},
            {"Luís Cláudio Brandão", "15350946056", "56.789.012-3", "02", "", 80},
            {"Beatriz Nóbrega", "61737361260", "", "01", "85988887777", 400},
            {"Cristina Müller", "04790817030", "67.890.123-4", "01", "41999990000", 0},
            {"Paulo Sérgio Câmara", "98765432100", "78.901.234-5", "03", "71981112222", 750},
            {"Raimundo Nonato", "12312312387", "", "02", "", 120},
            {"Letícia Ávila", "45645645600", "89.012.345-6", "01", "48991230000", 600},
        };
        Insere consumidor(conexao, db, QStringLiteral("CONSUMIDOR"),
                          {"CDCLIENTE", "CDCONSUMIDOR", "NMCONSUMIDOR", "CDIDCONSUMID", "CDEXCONSUMID",
                           "NRCPFRESPCON", "NRRGCONSUMID", "CDTIPOCONS", "NRTELEFCONS", "VRLIMCONSUMO"});
        int n = 0;
        for (const Consumidor& c : consumidores) {
            ++n;
            // Row 1 becomes C0001 with identifier 9001. Only rows 3, 6, 9 and 12 get an external
            // code, such as EXT3; the null QString of the others is stored as null, as are the
            // empty texts in the list above.
            consumidor({QStringLiteral("1"), QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')),
                        QString::fromUtf8(c.nome), QStringLiteral("%1").arg(9000 + n),
                        n % 3 == 0 ? QStringLiteral("EXT%1").arg(n) : QString(), QString::fromUtf8(c.cpf),
                        QString::fromUtf8(c.rg), QString::fromUtf8(c.tipo), QString::fromUtf8(c.telefone),
                        c.limite});
        }
        r.consumidores = n;

        Insere venda(conexao, db, QStringLiteral("VENDAREST"), {"NRVENDAREST", "CDFILIAL", "NRMESA", "CDCONSUMIDOR"});
        Insere comanda(conexao, db, QStringLiteral("COMANDAVEN"), {"CDFILIAL", "DSCOMANDA", "NRVENDAREST"});
        int nrVenda = 1000;
        // Opens one comanda as two rows joined by the sale number. The counter is raised before
        // use, so the first sale is 1001. A consumidorNr of 0 means no consumer and stores null;
        // any other must be one of the 12 inserted above, as no foreign key checks it.
        auto abre = [&](const QString& filial, const QString& dsComanda, const QString& mesa, int consumidorNr) {
            const QString nr = QString::number(++nrVenda); // sale numbers run across branches
            venda({nr, filial, mesa,
                   consumidorNr > 0 ? QStringLiteral("C%1").arg(consumidorNr, 4, 10, QLatin1Char('0')) : QString()});
            comanda({filial, dsComanda, nr});
            ++r.comandas;
        };
        // Branch 0001: comandas 1 to 30 at the tables, the first twelve with
        // a consumer; reservations, pickups and deliveries beside them.
        for (int i = 1; i <= 30; ++i)
            abre(QStringLiteral("0001"), QString::number(i), QString::number((i + 1) / 2), i <= 12 ? i : 0);
        // RES1 and res1 can both exist because the key compares text with regard to case.
        for (const char* especial : {"RES", "PKR", "DLV", "RES1", "RES2", "PKR_A", "PKR_B", "DLV99", "DLV100", "res1"})
            abre(QStringLiteral("0001"), QString::fromLatin1(especial), QString(), 0);
        // Branch 0002: its own comandas, some with the same numbers.
        for (int i = 1; i <= 8; ++i)
            abre(QStringLiteral("0002"), QString::number(i), QString::number(i), i <= 4 ? 12 - i + 1 : 0);
        // Brings the total to 49 comandas, 40 in branch 0001 and 9 in branch 0002, under sale
        // numbers 1001 to 1049. Comandas 1 to 4 of branch 0002 go to consumers 12 down to 9, who
        // also have one in branch 0001.
        abre(QStringLiteral("0002"), QStringLiteral("DLV7"), QString(), 0);

        // Cards: 7-byte identifiers of the demo's batch, then a 4-byte one,
        // a card without a comanda yet, and the card of the reader's example.
        Insere cartao(conexao, db, QStringLiteral("COMANDAZEL"), {"CDCARTAOMIFARE", "DSCOMANDAZEL", "CDFILIAL"});
        // Inserts the card and notes it in the summary together, so the printed list matches the
        // table. The summary leaves out the branch.
        auto poe = [&](const QString& id, const QString& ds, const QString& filial) {
            cartao({id, ds, filial});
            r.cartoes.push_back({id, ds});
        };
        // The seventh byte is the loop number in hex: 10 gives 0A, hence 04A1B2C3D4E50A9000.
        // toUpper() is needed because arg() writes hex digits in lower case.
        for (int i = 1; i <= 12; ++i)
            poe(QStringLiteral("04A1B2C3D4E5") + QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper() +
                    QStringLiteral("9000"),
                QString::number(i),
                QStringLiteral("0001"));
        // A second card for comanda 7. Its last identifier byte, F6, lies outside the 01 to 0C of
        // the loop.
        poe(QStringLiteral("04A1B2C3D4E5F69000"), QStringLiteral("7"), QStringLiteral("0001"));
        poe(QStringLiteral("DEADBEEF9000"), QStringLiteral("20"), QStringLiteral("0001"));
        poe(QStringLiteral("04C0FFEE0000019000"), QString(), QStringLiteral("0001"));
        // Comanda 3 exists in both branches, so only CDFILIAL tells this card's comanda from that
        // of the loop's third card.
        poe(QStringLiteral("04B1B2C3D4E5019000"), QStringLiteral("3"), QStringLiteral("0002"));
    });
    return r;
}

} // namespace zeldb
