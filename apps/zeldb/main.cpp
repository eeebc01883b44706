// zeldb: creates the keypad's four tables in the database a connection
// string names, and fills them with a demo restaurant.
//
//   zeldb init [--demo] [--recriar] [--conexao STRING]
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

int uso(const char* erro) {
    if (erro)
        std::fprintf(stderr, "zeldb: %s\n", erro);
    std::fprintf(stderr,
                 "usage: zeldb init [--demo] [--recriar] [--conexao STRING]\n"
                 "  creates COMANDAVEN, VENDAREST, CONSUMIDOR and COMANDAZEL;\n"
                 "  --demo fills them with a demo restaurant, --recriar drops them first;\n"
                 "  without --conexao the station's setting applies\n");
    return 2;
}

std::string utf8(const std::string& win1252) { return zel::win1252ParaUtf8(win1252); }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))
        return uso(nullptr);
    if (args[0] != QLatin1String("init"))
        return uso(("unknown command \"" + args[0].toStdString() + "\"").c_str());
    bool demo = false, recriar = false, temConexao = false;
    QString conexao;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--demo"))
            demo = true;
        else if (args[i] == QLatin1String("--recriar"))
            recriar = true;
        else if (args[i] == QLatin1String("--conexao")) {
            if (++i >= args.size())
                return uso("--conexao needs a connection string");
            conexao = args[i];
            temConexao = true;
        } else
            return uso(("unknown option \"" + args[i].toStdString() + "\"").c_str());
    }

    try {
        zel::TADOConnection c;
        c.setObjectName(QStringLiteral("zeldb"));
        c.Mode = zel::ConnectMode::ReadWrite;
        c.Provider = QStringLiteral("MSDAORA.1");
        c.ConnectionString = temConexao ? conexao : zel::textoExterno(dll::GetStringConexZel(std::string()));
        c.Open();
        const QString onde = c.settings().describe();
        zeldb::EsquemaZel::cria(c, recriar);
        std::printf("zeldb: created %s in %s\n",
                    zeldb::EsquemaZel::tabelas().join(QStringLiteral(", ")).toUtf8().constData(),
                    onde.toUtf8().constData());
        if (demo) {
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeldb: %s\n", utf8(e.what()).c_str());
        return 1;
    }
}
