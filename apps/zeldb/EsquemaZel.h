#pragma once
// The schema of the four tables the keypad reads, as SQL that runs on SQLite
// and PostgreSQL, and a demo restaurant to fill them with. Shared by the
// database tool and the data module's tests.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace zel { class TADOConnection; }

namespace zeldb {

// A card of the demo: its identifier as the reader gives it (GET DATA's
// whole answer in upper-case hex, status word included) and its comanda.
struct CartaoDemo {
    QString cdCartaoMifare;
    QString dsComandaZel;   // null in the database when empty
};

struct ResumoDemo {
    QStringList filiais;
    int comandas = 0;       // all of them, RES/PKR/DLV included
    int consumidores = 0;
    std::vector<CartaoDemo> cartoes;
};

// What check found of one table.
struct TabelaVerificada {
    QString nome;
    bool existe = false;
    QStringList colunasFaltando; // of those the schema declares
    qint64 linhas = -1;          // -1 when it could not be counted
};

class EsquemaZel {
public:
    // The tables in creation order.
    static QStringList tabelas();
    // The DDL, one statement an entry.
    static QStringList ddl();

    // The four tables that already exist in the connection's database.
    static QStringList existentes(zel::TADOConnection& conexao);
    // Creates the tables and indexes in one transaction. With recriar, drops
    // any of them that exists first; without it, an existing table is an
    // error that names it.
    static void cria(zel::TADOConnection& conexao, bool recriar);
    // The columns the schema declares for one of the tables, in order.
    static QStringList colunas(const QString& tabela);
    // Each of the four tables: whether it is there, the declared columns it
    // lacks, its row count. Reads only.
    static std::vector<TabelaVerificada> verifica(zel::TADOConnection& conexao);
    // Fills the tables with the demo restaurant, in one transaction.
    static ResumoDemo preencheDemo(zel::TADOConnection& conexao);
};

} // namespace zeldb
