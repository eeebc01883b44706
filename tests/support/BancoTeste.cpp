/*
 * Creates a throwaway database for one test, fills it with known rows and removes it again. The
 * constructor settles two connection strings, one handed to the module under test and one for the
 * fixture connection, which differ only for ODBC. Every fixture statement goes through escrita(),
 * which opens that connection on demand. Server databases are created, dropped and cleared of
 * sessions over short-lived admin connections on the base string, while SQLite needs only a file
 * in a temporary directory. ModuloApontado then builds the process-wide data module on the string
 * that conexao() returns.
 */
#include "BancoTeste.h"

#include "apps/zeldb/EsquemaZel.h"
#include "platform/db/ConnectionString.h"
#include "server/Srv_Vmk00461.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <stdexcept>

namespace teste {
namespace {

// Numbers the databases within one process; the process id in the name separates concurrent test
// programs. The second database of process 4242 is zel_t4242_2.
std::atomic<int> proximo{0};

// Values bind by position, so their order must follow the question marks in the SQL. A failed
// prepare or exec throws with the statement and the driver's own text.
void roda(zel::TADOConnection& c, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw std::runtime_error("cannot prepare " + sql.toStdString() + ": " + q.lastError().text().toStdString());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec())
        throw std::runtime_error("cannot run " + sql.toStdString() + ": " + q.lastError().text().toStdString());
}

} // namespace

std::string nomeMotor(Motor m) {
    switch (m) {
    case Motor::SQLite: return "SQLite";
    case Motor::PostgreSQL: return "PostgreSQL";
    case Motor::Odbc: return "ODBC";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

QString conexaoPg() {
    const QString s = qEnvironmentVariable("ZEL_TEST_PG");
    if (s.isEmpty())
        throw std::runtime_error("ZEL_TEST_PG is not set: run the tests through scripts/test, which starts "
                                 "a PostgreSQL server for them");
    return s;
}

// A server database is created through the base string before cs is pointed at the new name. If
// anything here throws, the destructor does not run.
BancoTeste::BancoTeste(Motor motor, const QString& encoding) : motor_(motor) {
    if (motor == Motor::SQLite) {
        conexao_ = QStringLiteral("Provider=SQLite;Data Source=") + pasta_.filePath(QStringLiteral("zel.db"));
    } else {
        auto cs = zel::ConnectionString::parse(conexaoPg());
        nomePg_ = QStringLiteral("zel_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++proximo);
        zel::TADOConnection admin;
        admin.Mode = zel::ConnectMode::ReadWrite;
        admin.ConnectionString = cs.toString();
        admin.Open();
        // Database names and encodings cannot be bound as parameters in CREATE DATABASE, hence the
        // text substitution. PostgreSQL accepts an encoding other than the template's only when
        // copying template0, and the C locale goes with any encoding.
        if (encoding.isEmpty())
            admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(nomePg_));
        else
            admin.Execute(QStringLiteral("CREATE DATABASE %1 ENCODING '%2' LC_COLLATE 'C' LC_CTYPE 'C' "
                                         "TEMPLATE template0")
                              .arg(nomePg_, encoding));
        cs.set(QStringLiteral("Database"), nomePg_);
        conexao_ = cs.toString();
        // Only the module goes through ODBC; conexaoEscrita_ below keeps the native string for the
        // same database.
        if (motor == Motor::Odbc)
            conexao_ = QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=%1;Port=%2;"
                                      "Database=%3;UID=%4;PWD=%5")
                           .arg(cs.value({"Host"}).value_or(QString()), cs.value({"Port"}).value_or(QString()),
                                nomePg_, cs.value({"User ID"}).value_or(QString()),
                                cs.value({"Password"}).value_or(QString()));
        conexaoEscrita_ = cs.toString();
    }
    // Still empty only for SQLite, where module and fixtures share one string.
    if (conexaoEscrita_.isEmpty())
        conexaoEscrita_ = conexao_;
}

QString BancoTeste::nome() const {
    if (motor_ == Motor::SQLite)
        return pasta_.filePath(QStringLiteral("zel.db"));
    return nomePg_;
}

BancoTeste::~BancoTeste() {
    // Closes the fixture's own session before the drop; FORCE ends whatever other sessions remain.
    // No exception may leave a destructor, so a failed drop is swallowed.
    escrita_.reset();
    if (!nomePg_.isEmpty()) {
        try {
            zel::TADOConnection admin;
            admin.Mode = zel::ConnectMode::ReadWrite;
            admin.ConnectionString = conexaoPg();
            admin.Open();
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nomePg_));
        } catch (const std::exception&) {
            // a database left behind goes with the server's directory
        }
    }
}

// Built on first use and again after derrubaSessoes() has discarded it, so callers should not keep
// the reference across that call.
zel::TADOConnection& BancoTeste::escrita() {
    if (!escrita_) {
        escrita_ = std::make_unique<zel::TADOConnection>();
        escrita_->setObjectName(QStringLiteral("fixture"));
        escrita_->Mode = zel::ConnectMode::ReadWrite;
        escrita_->ConnectionString = conexaoEscrita_;
    }
    escrita_->SetConnected(true);
    return *escrita_;
}

void BancoTeste::executa(const QString& sql, const QVariantList& valores) { roda(escrita(), sql, valores); }

void BancoTeste::criaEsquema() { zeldb::EsquemaZel::cria(escrita(), false); }

void BancoTeste::preencheFixture() {
    criaEsquema();
    // A null of string type, bound as SQL NULL.
    const QVariant nulo(QMetaType::fromType<QString>());
    auto consumidor = [&](const char* cd, const QString& nome, double limite) {
        executa(QStringLiteral("INSERT INTO CONSUMIDOR (CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR, CDIDCONSUMID, "
                               "CDEXCONSUMID, NRCPFRESPCON, NRRGCONSUMID, CDTIPOCONS, NRTELEFCONS, VRLIMCONSUMO) "
                               "VALUES ('1', ?, ?, 'B1', NULL, '52998224725', '12.345.678-9', '01', NULL, ?)"),
                {QString::fromLatin1(cd), nome, limite});
    };
    consumidor("C1", QString::fromUtf8("João Conceição"), 250.5);
    consumidor("C2", QStringLiteral("Maria"), 0);
    // Shared by all comanda() calls: the fourteen comandas take sales 1 to 14, clear of the 900
    // inserted by hand.
    int venda = 0;
    auto comanda = [&](const char* filial, const char* ds, const QVariant& consumidor) {
        const QString nr = QString::number(++venda);
        executa(QStringLiteral("INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL, CDCONSUMIDOR) VALUES (?, ?, ?)"),
                {nr, QString::fromLatin1(filial), consumidor});
        executa(QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, DSCOMANDA, NRVENDAREST) VALUES (?, ?, ?)"),
                {QString::fromLatin1(filial), QString::fromLatin1(ds), nr});
    };
    comanda("0001", "1", QStringLiteral("C1"));
    comanda("0001", "2", nulo);                  // a sale without a consumer
    comanda("0001", "3", QStringLiteral("C9"));  // a consumer no row holds
    // Varies suffix and letter case around three prefixes. Branch 0001 ends up with twelve
    // comandas, and the restart test expects getConsComan to list 8 of them, so a new row here can
    // change that count.
    for (const char* ds : {"RES", "PKR", "DLV", "RES1", "PKR_A", "DLV99", "res1", "RESX", "pkr_a"})
        comanda("0001", ds, nulo);
    // The same DSCOMANDA as in branch 0001 but another sale and consumer, so a lookup that ignores
    // the branch shows up.
    comanda("0002", "1", QStringLiteral("C2"));
    comanda("0002", "7", nulo);
    // a sale of branch 0003 with no comanda
    executa(QStringLiteral("INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL) VALUES ('900', '0003')"));

    auto cartao = [&](const QString& id, const QVariant& ds) {
        executa(QStringLiteral("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL, CDFILIAL) VALUES (?, ?, '0001')"),
                {id, ds});
    };
    // The card the restart test looks up, expecting comanda "1".
    cartao(QStringLiteral("04A1B2C3D4E5F69000"), QStringLiteral("1"));
    cartao(QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("2")); // a prefix of the first: no LIKE, no cut
    cartao(QStringLiteral("04000000000000009000"), nulo);
    // Each comanda names its card's length: a 64-character id cut to 63 would find "63" instead of
    // "64".
    cartao(QString(64, QLatin1Char('A')), QStringLiteral("64"));
    cartao(QString(63, QLatin1Char('A')), QStringLiteral("63"));
}

void BancoTeste::derrubaSessoes() {
    if (motor_ == Motor::SQLite)
        throw std::runtime_error("only a server has sessions to end");
    // Connects through the base string, not to the test's database, so this session survives the
    // call.
    zel::TADOConnection admin;
    admin.Mode = zel::ConnectMode::ReadWrite;
    admin.ConnectionString = conexaoPg();
    admin.Open();
    QSqlQuery q(admin.database());
    q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                             "WHERE datname = ? AND pid <> pg_backend_pid()"));
    q.bindValue(0, nomePg_);
    if (!q.exec())
        throw std::runtime_error("cannot end the sessions: " + q.lastError().text().toStdString());
    // the fixture connection was one of them
    escrita_.reset();
}

// The variable is set before the module is constructed, which takes its connection from it.
// Variable and pointer are both process-wide, so keep one such object alive at a time, and declare
// it after its BancoTeste so that the module is freed before the database is dropped.
ModuloApontado::ModuloApontado(const QString& conexao) {
    qputenv("ZEL_STRING_CONEXAO", conexao.toUtf8());
    Srv_Vmk00461::rdmTecladoGenerico = new Srv_Vmk00461::TrdmTecladoGenerico(nullptr);
}

ModuloApontado::~ModuloApontado() {
    delete Srv_Vmk00461::rdmTecladoGenerico;
    qunsetenv("ZEL_STRING_CONEXAO");
}

} // namespace teste
