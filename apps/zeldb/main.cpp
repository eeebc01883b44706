// zeldb: creates the keypad's four tables in the database a connection
// string names, fills them with a demo restaurant, and checks them.
//
//   zeldb init [--demo] [--recriar] [--conexao STRING]
//   zeldb check [--conexao STRING]
//
// Without --conexao it uses the station's own setting (ZEL_STRING_CONEXAO,
// conexao.ini, else zel.db in the station folder, created when missing).

#include "apps/zeldb/EsquemaZel.h"
#include "host/dll/Conexao.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <string>

namespace {

const char* const kUso =
    "usage: zeldb init [--demo] [--recriar] [--conexao STRING]\n"
    "       zeldb check [--conexao STRING]\n"
    "       zeldb --help | --version\n"
    "init   creates COMANDAVEN, VENDAREST, CONSUMIDOR and COMANDAZEL;\n"
    "       --demo fills them with a demo restaurant, --recriar drops them first\n"
    "check  checks that the four tables and their columns are there and prints\n"
    "       their row counts; exit 0 when all is there, 1 with what is missing\n"
    "Without --conexao the station's setting applies.\n";

// Prints the mistake and the usage to stderr and returns 2, so that main() can return the call
// directly. Code 1 is kept for a run that failed or a check that found gaps.
int uso(const std::string& erro) {
    std::fprintf(stderr, "zeldb: %s\n%s", erro.c_str(), kUso);
    return 2;
}

std::string utf8(const std::string& win1252) { return zel::win1252ToUtf8(win1252); }

struct Opcoes {
    // temConexao is separate from the text, so an empty string given with --conexao is still used
    // and does not fall back to the station's setting.
    bool demo = false, recriar = false, temConexao = false;
    QString conexao;
};

// The connection of either command, opened: --conexao, else the station's.
void abre(zel::TADOConnection& c, const Opcoes& o, zel::ConnectMode modo) {
    // The properties are assigned ahead of Open(). The mode comes from the command: init asks for
    // ReadWrite, check for Read.
    c.setObjectName(QStringLiteral("zeldb"));
    c.Mode = modo;
    c.Provider = QStringLiteral("MSDAORA.1");
    c.ConnectionString = o.temConexao ? o.conexao : zel::externalText(dll::GetStringConexZel(std::string()));
    c.Open();
}

// Schema and demo data are two transactions. If the demo fails, the empty tables stay, and the
// next init needs --recriar.
int init(const Opcoes& o) {
    zel::TADOConnection c;
    abre(c, o, zel::ConnectMode::ReadWrite);
    const QString onde = c.settings().describe();
    zeldb::EsquemaZel::cria(c, o.recriar);
    // The toUtf8() temporaries live until the end of the full statement, so the constData()
    // pointers stay valid for printf.
    std::printf("zeldb: created %s in %s\n",
                zeldb::EsquemaZel::tabelas().join(QStringLiteral(", ")).toUtf8().constData(),
                onde.toUtf8().constData());
    if (o.demo) {
        const zeldb::ResumoDemo r = zeldb::EsquemaZel::preencheDemo(c);
        std::printf("zeldb: demo restaurant: branches %s, %d comandas, %d consumers, %zu cards:\n",
                    r.filiais.join(QStringLiteral(" and ")).toUtf8().constData(), r.comandas,
                    r.consumidores, r.cartoes.size());
        for (const auto& k : r.cartoes)
            std::printf("  %-20s %s\n", k.cdCartaoMifare.toUtf8().constData(),
                        k.dsComandaZel.isEmpty() ? "(no comanda)" : k.dsComandaZel.toUtf8().constData());
    }
    c.Close();
    return 0;
}

// Prints a line per table as it goes and collects the gaps for a closing summary: "VENDAREST" for
// a lost table, "VENDAREST.NRMESA" for a lost column.
int check(const Opcoes& o) {
    zel::TADOConnection c;
    abre(c, o, zel::ConnectMode::Read);
    std::printf("zeldb: checking %s\n", c.settings().describe().toUtf8().constData());
    QStringList faltando;
    for (const zeldb::TabelaVerificada& t : zeldb::EsquemaZel::verifica(c)) {
        const QByteArray nome = t.nome.toUtf8();
        if (!t.existe) {
            std::printf("  %-11s missing\n", nome.constData());
            faltando << t.nome;
            // A missing table is listed once, by its name alone, without its columns.
            continue;
        }
        // A count that failed is shown but not added to faltando, so it does not change the exit
        // code.
        const QString linhas = t.linhas < 0 ? QStringLiteral("? rows (cannot count them)")
                                            : QStringLiteral("%1 rows").arg(t.linhas);
        if (t.colunasFaltando.isEmpty()) {
            std::printf("  %-11s %s\n", nome.constData(), linhas.toUtf8().constData());
        } else {
            std::printf("  %-11s %s, missing columns %s\n", nome.constData(), linhas.toUtf8().constData(),
                        t.colunasFaltando.join(QStringLiteral(", ")).toUtf8().constData());
            for (const QString& col : t.colunasFaltando)
                faltando << t.nome + QLatin1Char('.') + col;
        }
    }
    c.Close();
    if (!faltando.isEmpty()) {
        std::printf("zeldb: missing: %s\n", faltando.join(QStringLiteral(", ")).toUtf8().constData());
        return 1;
    }
    std::printf("zeldb: the four tables and their columns are there\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Created before any database work, because Qt needs the application object to load its SQL
    // driver plugins.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return uso("a command is needed");
    // Help and version are recognised only as the first argument; after a command they are unknown
    // options.
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (args[0] == QLatin1String("--version")) {
        std::printf("zeldb %s\n", ZEL_VERSAO);
        return 0;
    }
    const bool ehInit = args[0] == QLatin1String("init");
    if (!ehInit && args[0] != QLatin1String("check"))
        return uso("unknown command \"" + args[0].toStdString() + "\"");
    Opcoes o;
    for (int i = 1; i < args.size(); ++i) {
        // Testing ehInit here makes --demo and --recriar unknown options for check, which only
        // reads.
        if (ehInit && args[i] == QLatin1String("--demo"))
            o.demo = true;
        else if (ehInit && args[i] == QLatin1String("--recriar"))
            o.recriar = true;
        else if (args[i] == QLatin1String("--conexao")) {
            // Steps onto the value, and the loop's own ++i then passes it. The next argument is
            // taken whatever it looks like, so "--conexao --demo" uses "--demo" as the string.
            // When the option is repeated, the last one wins.
            if (++i >= args.size())
                return uso("--conexao needs a connection string");
            o.conexao = args[i];
            o.temConexao = true;
        } else
            return uso("unknown option \"" + args[i].toStdString() + "\" for " + args[0].toStdString());
    }

    try {
        // Both commands report failure by throwing, and this is where it becomes exit code 1. The
        // message is read as Windows-1252, the encoding falha() throws, and printed as UTF-8; the
        // usage errors above are UTF-8 already.
        return ehInit ? init(o) : check(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeldb: %s\n", utf8(e.what()).c_str());
        return 1;
    }
}
