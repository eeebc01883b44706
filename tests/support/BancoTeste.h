#pragma once
// A fresh database for one test, on SQLite or on the PostgreSQL server that
// scripts/test starts (ZEL_TEST_PG). Each one is its own file or its own
// PostgreSQL database, so test programs may run side by side.

#include "platform/db/TADOConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <ostream>
#include <string>

namespace teste {

// Odbc: a database on the PostgreSQL test server, reached by the module
// through unixODBC and Debian's PostgreSQL ODBC driver.
enum class Motor { SQLite, PostgreSQL, Odbc };

std::string nomeMotor(Motor m);
inline void PrintTo(Motor m, std::ostream* os) { *os << nomeMotor(m); }

// The base connection string of the test server; fails the test (never
// skips) when scripts/test did not start one.
QString conexaoPg();

class BancoTeste {
public:
    // On PostgreSQL, encoding names the database's encoding (SQL_ASCII,
    // LATIN1...); empty, the server's default.
    explicit BancoTeste(Motor motor, const QString& encoding = QString());
    ~BancoTeste();

    Motor motor() const { return motor_; }
    // The module's form of the connection string, password included.
    QString conexao() const { return conexao_; }
    // The database's name: its file, or its name on the server.
    QString nome() const;
    // A read-write connection for building fixtures.
    zel::TADOConnection& escrita();
    // Runs one statement with bound values on the fixture connection.
    void executa(const QString& sql, const QVariantList& valores = {});
    void criaEsquema();

    // The fixture of the data module's tests: two branches with comandas of
    // every kind, consumers, and cards.
    void preencheFixture();

    // Ends every other session on this database, as a server restart does.
    void derrubaSessoes();

private:
    Motor motor_;
    QTemporaryDir pasta_;
    QString conexao_;
    QString nomePg_;
    QString conexaoEscrita_; // the fixtures' own string (Qt's PostgreSQL driver for Odbc)
    std::unique_ptr<zel::TADOConnection> escrita_;
};

// The process's comanda data module, made for a connection string (through
// ZEL_STRING_CONEXAO) and freed again with this object.
class ModuloApontado {
public:
    explicit ModuloApontado(const QString& conexao);
    ~ModuloApontado();
    ModuloApontado(const ModuloApontado&) = delete;
    ModuloApontado& operator=(const ModuloApontado&) = delete;
};

} // namespace teste
