// The data module's two functions against the bare SQL on SQLite:
//   getConsComan over 1,000, 10,000 and 100,000 open comandas of a branch
//   getComandaMifare over 1,000,000 cards
// Each pair runs in the same process on the same file; the figures are
// printed at the end (aims: the list within 1.25x, the lookup within 1.1x),
// with the memory that the 100,000-row list holds in a client dataset
// against the bytes of its texts (aim: within 2x).

#include "bench/Figuras.h"

#include "apps/zeldb/EsquemaZel.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "server/Srv_Vmk00461.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Srv_Vmk00461;

namespace {

// The underscore is itself a LIKE wildcard for one character, so 'RES_%' drops RES1 as well as
// RES_1. The LEFT JOIN keeps a sale whose CDCONSUMIDOR is null and gives it null CO columns.
const char* kSqlLista =
    "SELECT CV.DSCOMANDA, CO.*\n"
    "  FROM COMANDAVEN CV,\n"
    "    VENDAREST VE LEFT JOIN CONSUMIDOR CO\n"
    "         ON (VE.CDCONSUMIDOR = CO.CDCONSUMIDOR)\n"
    " WHERE (CV.CDFILIAL = :P_CDFILIAL      )\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('RES_%'))\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('PKR_%'))\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('DLV_%'))\n"
    "   AND (CV.NRVENDAREST = VE.NRVENDAREST)\n"
    "\n"
    " ";
const char* kSqlCartao =
    "SELECT DSCOMANDAZEL\n"
    "  FROM COMANDAZEL\n"
    " WHERE CDCARTAOMIFARE = :P_CDCARTAOMIFARE";

// Takes the results of prepare and exec (OK) and of step (ROW, DONE) alike. The text comes from
// the connection's last error, so call it before anything else uses that connection.
void checa(int rc, sqlite3* db, const char* oQue) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("cannot ") + oQue + ": " + sqlite3_errmsg(db));
}

// A statement run once per row of a bulk load.
struct Insercao {
    // Borrowed: the connection must stay open until this statement is finalized.
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    // If the prepare fails the constructor throws and the destructor does not run; SQLite has then
    // left st null, so no statement is lost.
    Insercao(sqlite3* d, const char* sql) : db(d) { checa(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql); }
    ~Insercao() { sqlite3_finalize(st); }
    // Binds the values by position and runs the statement once. An empty string is stored as NULL,
    // which is how a caller leaves a column unset.
    void operator()(std::initializer_list<std::string> valores) {
        int i = 0;
        for (const std::string& v : valores) {
            ++i;
            if (v.empty())
                sqlite3_bind_null(st, i);
            else
                sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        }
        // The reset makes the statement ready for the next row but keeps the old bindings, so each
        // call must pass a value for every parameter.
        checa(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
};

// The same number gives the same card, so the loader and the sampler agree without sharing a list.
// The arithmetic wraps at 32 bits and is padded to 12 hex digits: 1 gives 9E3779B1 plus 1, hence
// 0400009E3779B29000.
std::string cartaoId(int i) {
    char b[32];
    std::snprintf(b, sizeof b, "04%012X9000", unsigned(i) * 2654435761u % 0xFFFFFFFFu + unsigned(i));
    return b;
}

// The schema through the database tool, the rows through the C interface.
void criaBanco(const QString& caminho, int comandas, int cartoes) {
    {
        // This connection lives only in its own block, so it is gone before the C interface opens
        // the same file.
        zel::TADOConnection c;
        c.Mode = zel::ConnectMode::ReadWrite;
        c.ConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + caminho;
        c.Open();
        zeldb::EsquemaZel::cria(c, false);
    }
    sqlite3* db = nullptr;
    checa(sqlite3_open(caminho.toUtf8().constData(), &db), db, "open the bench database");
    // Without a journal there is no rollback, and a load that stops midway leaves an unusable
    // file; the directory is temporary. One transaction round all the inserts spares a commit per
    // row.
    checa(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db,
          "begin");
    {
        // The inner block finalizes the four statements before the commit and the close;
        // sqlite3_close refuses a connection that still has statements. This insert names no
        // columns, so its ten values must follow the table's own order.
        Insercao consumidor(db, "INSERT INTO CONSUMIDOR VALUES (?,?,?,?,?,?,?,?,?,?)");
        Insercao venda(db, "INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL, NRMESA, CDCONSUMIDOR) VALUES (?,?,?,?)");
        Insercao comanda(db, "INSERT INTO COMANDAVEN (CDFILIAL, DSCOMANDA, NRVENDAREST) VALUES (?,?,?)");
        // Counts on across both branches, so no two sales share an NRVENDAREST.
        int nr = 0;
        auto abre = [&](const std::string& filial, const std::string& ds, bool comConsumidor) {
            const std::string n = std::to_string(++nr);
            // Stays empty for a sale without a consumer and is then bound as NULL, which the LEFT
            // JOIN of the list turns into a row with no consumer data.
            std::string cd;
            if (comConsumidor) {
                cd = "C" + n;
                consumidor({"1", cd, "Consumidor " + n + " da Silva", "B" + n, "", "529982247" + n.substr(0, 2),
                            "12.345.678-" + n.substr(0, 1), "01", "119" + n, std::to_string(nr % 700) + ".50"});
            }
            // Tables run from 1 to 80: sale 79 gets table 80, sale 80 gets table 1.
            venda({n, filial, std::to_string(nr % 80 + 1), cd});
            comanda({filial, ds, n});
        };
        for (int i = 1; i <= comandas; ++i)
            abre("0001", std::to_string(i), i % 2 == 0);
        // A second branch with a tenth of the rows, so that the CDFILIAL condition has something
        // to reject.
        for (int i = 1; i <= comandas / 10; ++i)
            abre("0002", std::to_string(i), i % 2 == 0);
        // One comanda for each NOT LIKE condition to drop. The list of branch 0001 therefore has
        // exactly `comandas` rows: 1,000 asked for, 1,000 returned, though 1,103 are stored.
        for (const char* e : {"RES1", "PKR_A", "DLV99"})
            abre("0001", e, false);
        Insercao cartao(db, "INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL, CDFILIAL) VALUES (?,?,'0001')");
        // Comandas 1 to 5000 repeat over the cards, so a million cards put 200 on each. With zero
        // cards the loop does nothing.
        for (int i = 1; i <= cartoes; ++i)
            cartao({cartaoId(i), std::to_string(i % 5000 + 1)});
    }
    // ANALYZE stores its statistics in the file, so the query planner has them for both sides of
    // each comparison.
    checa(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Each database is built the first time a benchmark needs it, so that a run
// of one benchmark (an instruction count) builds only its own.
struct Bancos {
    QTemporaryDir dir;
    std::map<int, QString> listas_;
    QString cartoes_;

    const QString& lista(int comandas) {
        // The first request for a size inserts an empty path, which marks the database as not
        // built yet. Map entries do not move, so the returned reference survives later insertions.
        QString& c = listas_[comandas];
        if (c.isEmpty()) {
            zelbench::ForaDaContagem fora;
            c = dir.filePath(QStringLiteral("lista_%1.db").arg(comandas));
            criaBanco(c, comandas, 0);
        }
        return c;
    }
    const QString& cartoes() {
        if (cartoes_.isEmpty()) {
            zelbench::ForaDaContagem fora;
            cartoes_ = dir.filePath(QStringLiteral("cartoes.db"));
            criaBanco(cartoes_, 100, 1000000);
        }
        return cartoes_;
    }
};
// Benchmark functions receive only their state, so they reach the databases through this pointer.
// It refers to a local of main and is set before any benchmark runs.
Bancos* bancos = nullptr;

// Points the module at a database: a fresh data module, connected once.
void usaModulo(const QString& caminho) {
    delete rdmTecladoGenerico;
    // The path reaches the module only through this variable, so it has to be set before the
    // module is made and connected.
    qputenv("ZEL_STRING_CONEXAO", (QStringLiteral("Provider=SQLite;Data Source=") + caminho).toUtf8());
    rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
    rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
}

sqlite3* abreBare(const QString& caminho) {
    sqlite3* db = nullptr;
    checa(sqlite3_open_v2(caminho.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    checa(sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr), db, "pragma");
    return db;
}

void BM_getConsComan(benchmark::State& state) {
    usaModulo(bancos->lista(int(state.range(0))));
    std::size_t linhas = 0;
    for (auto _ : state) {
        // Inside the timed loop, so its cost belongs to the module's figure; the bare side opens
        // its connection once, outside the loop.
        rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
        const zel::OleVariant r = getConsComan(QStringLiteral("0001"));
        // Anything but a packet is taken as an error, with its text as the reason. After
        // SkipWithError the loop must be left at once.
        if (!r.isPacket()) {
            state.SkipWithError(r.AsString().c_str());
            break;
        }
        linhas = r.AsPacket().rowCount();
        benchmark::DoNotOptimize(linhas);
    }
    // Both sides report their rows, so a pair that did not read the same list shows up in the
    // counters.
    state.counters["rows"] = double(linhas);
}

void BM_sqliteConsComan(benchmark::State& state) {
    sqlite3* db = abreBare(bancos->lista(int(state.range(0))));
    std::size_t linhas = 0;
    for (auto _ : state) {
        // prepared per call, as the list query runs afresh each time
        sqlite3_stmt* st = nullptr;
        checa(sqlite3_prepare_v2(db, kSqlLista, -1, &st, nullptr), db, "prepare");
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":P_CDFILIAL"), "0001", 4, SQLITE_STATIC);
        const int n = sqlite3_column_count(st);
        linhas = 0;
        std::size_t bytes = 0;
        double soma = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++linhas;
            for (int c = 0; c < n; ++c) {
                // Every cell is fetched by its stored type and added to a sum, so the bare side
                // pays for reading the values and not just for stepping over rows.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_TEXT:
                    bytes += std::size_t(sqlite3_column_bytes(st, c)) + (sqlite3_column_text(st, c) ? 1 : 0);
                    break;
                case SQLITE_FLOAT:
                case SQLITE_INTEGER:
                    soma += sqlite3_column_double(st, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(st);
        // Without these uses the compiler could drop the sums, and with them part of the work
        // being timed.
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(soma);
    }
    state.counters["rows"] = double(linhas);
    sqlite3_close(db);
}

// The fixed seed gives both lookup benchmarks the same cards in the same order. The range matches
// the cards loaded, so each lookup should find a row. The length is a power of two so that `&
// 4095` can wrap the index: lookup 4096 uses entry 0 again.
std::vector<std::string> amostraCartoes() {
    std::mt19937 g(42);
    std::uniform_int_distribution<int> d(1, 1000000);
    std::vector<std::string> v;
    for (int i = 0; i < 4096; ++i)
        v.push_back(cartaoId(d(g)));
    return v;
}

void BM_getComandaMifare(benchmark::State& state) {
    usaModulo(bancos->cartoes());
    const std::vector<std::string> ids = amostraCartoes();
    std::vector<QString> qids;
    // Converted ahead of the loop, so the conversion is not timed.
    for (const auto& s : ids)
        qids.push_back(QString::fromStdString(s));
    std::size_t i = 0;
    for (auto _ : state) {
        rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
        const ComandaMifare r = consultaComandaMifare(qids[i++ & 4095]);
        // Every card was loaded with a comanda, so an empty text is a failure too.
        if (!r.ok || r.texto.empty()) {
            state.SkipWithError(("lookup failed: " + r.texto).c_str());
            break;
        }
        benchmark::DoNotOptimize(r.texto.data());
    }
    // The module was made afresh for this run, so the count does not include earlier benchmarks.
    state.counters["prepares"] = double(rdmTecladoGenerico->adqComandaMifare->prepareCount());
}

void BM_sqliteComandaMifare(benchmark::State& state) {
    sqlite3* db = abreBare(bancos->cartoes());
    sqlite3_stmt* st = nullptr;
    checa(sqlite3_prepare_v2(db, kSqlCartao, -1, &st, nullptr), db, "prepare"); // once, and kept
    const std::vector<std::string> ids = amostraCartoes();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& id = ids[i++ & 4095];
        // A statement that has been stepped must be reset before it can be bound again; on the
        // first pass this does nothing.
        sqlite3_reset(st);
        // SQLITE_STATIC avoids a copy and is allowed because `ids` outlives the statement.
        sqlite3_bind_text(st, 1, id.data(), int(id.size()), SQLITE_STATIC);
        std::string comanda;
        // SQLite's text pointer lasts only until the next step or reset, hence the copy. The text
        // is asked for before its length, so the length is that of the UTF-8 form.
        if (sqlite3_step(st) == SQLITE_ROW)
            if (const unsigned char* t = sqlite3_column_text(st, 0))
                comanda.assign(reinterpret_cast<const char*>(t), std::size_t(sqlite3_column_bytes(st, 0)));
        benchmark::DoNotOptimize(comanda.data());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Heap bytes in use: the arenas' chunks and the blocks mapped on their own.
std::size_t heapEmUso() {
    // mallinfo2 has size_t fields; the int fields of the older mallinfo wrap on large heaps.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Memoria {
    double lista = 0;  // what freeing the dataset gives back
    double textos = 0; // every cell read as text
    double pacote = 0; // what the packet itself counts
};

// The 100,000-row list as the search holds it: the packet of getConsComan
// in a client dataset, measured by what the heap gets back when the
// dataset goes.
bool medeMemoria(const QString& caminho, Memoria& m) {
    usaModulo(caminho);
    rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
    auto cds = std::make_unique<zel::TClientDataSet>("cdsConsComan");
    {
        // The variant must be gone before the heap is read, or its own hold on the packet could
        // blur what the dataset keeps alive.
        const zel::OleVariant r = getConsComan(QStringLiteral("0001"));
        if (!r.isPacket()) {
            std::fprintf(stderr, "bench_db: the list for the memory figure failed: %s\n",
                         r.AsString().c_str());
            return false;
        }
        cds->SetData(r);
    }
    malloc_trim(0);
    // Taken before the texts are read, to show whether reading them leaves memory allocated.
    const std::size_t comLista = heapEmUso();
    m.pacote = double(cds->Data().memoryBytes());
    std::size_t bytes = 0;
    // Adds up text sizes only: a null cell counts as zero, and separators or terminators are not
    // included.
    for (cds->First(); !cds->Eof(); cds->Next())
        for (const auto& f : cds->Fields())
            if (!f->IsNull())
                bytes += f->AsString().size();
    m.textos = double(bytes);
    const int linhas = cds->RecordCount();
    // Measuring what is released, not what was gained while loading, keeps the query's buffers and
    // the module's own memory out of the figure.
    const std::size_t antes = heapEmUso();
    cds.reset();
    const std::size_t depois = heapEmUso();
    if (antes != comLista)
        std::fprintf(stderr, "bench_db: reading the texts left %zd heap bytes behind\n",
                     std::ptrdiff_t(antes) - std::ptrdiff_t(comLista));
    m.lista = double(antes - depois);
    std::fprintf(stderr, "bench_db: the list: %d rows, %.0f heap bytes, %.0f counted by the "
                         "packet, %.0f bytes of text\n",
                 linhas, m.lista, m.pacote, m.textos);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bancos b;
    bancos = &b;
    std::fprintf(stderr, "bench_db: the databases go to %s\n", b.dir.path().toUtf8().constData());

    using zelbench::registra;
    const std::vector<int> tamanhos = {1000, 10000, 100000};
    for (int n : tamanhos) {
        // Arg(n) adds the size to the benchmark's name, as in getConsComan/1000. The figures below
        // look their results up by that full name, so the two must change together.
        registra("getConsComan", BM_getConsComan)->Arg(n)->Unit(benchmark::kMillisecond);
        registra("sqlite_ConsComan", BM_sqliteConsComan)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    registra("getComandaMifare", BM_getComandaMifare)->Unit(benchmark::kMicrosecond);
    registra("sqlite_ComandaMifare", BM_sqliteComandaMifare)->Unit(benchmark::kMicrosecond);

    std::vector<zelbench::Figura> figuras;
    for (int n : tamanhos)
        figuras.push_back({"getConsComan_" + std::to_string(n), "getConsComan/" + std::to_string(n),
                           "sqlite_ConsComan/" + std::to_string(n), {1.25, 0}});
    // Registered without an argument, so the names carry no suffix; the million appears only in
    // the printed label.
    figuras.push_back({"getComandaMifare_1000000", "getComandaMifare", "sqlite_ComandaMifare", {1.1, 0}});
    int faltas = 0;
    try {
        faltas = zelbench::corre(&argc, argv, figuras);
        // Heap bytes do not vary from run to run: measured once.
        Memoria m;
        // A filtered run skips the memory figure, which could otherwise build the 100,000-row
        // database just for itself.
        if (!zelbench::filtrado()) {
            if (medeMemoria(b.lista(100000), m))
                zelbench::imprime("cdsConsComan_memory_100000", m.lista, m.textos, {2, 0});
            else
                ++faltas;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    // The module goes before main ends, so its connection is closed before the temporary directory
    // is removed.
    delete rdmTecladoGenerico;
    benchmark::Shutdown();
    return faltas ? 1 : 0;
}
