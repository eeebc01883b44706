// Many stations on one PostgreSQL server: each station is a process of its
// own with its own connection, as on a restaurant chain's floor, and each
// figure is the p99 latency of one operation over every station, beside the
// same statements through libpq's C interface with as many connections in
// the same run:
//   stations_card_lookup_100            100 stations, card lookups over 1,000,000 cards
//   stations_list_100                   100 stations, the 1,000-comanda list
//   stations_card_lookup_pgbouncer_500  500 stations through PgBouncer (transaction pooling)
// and the server restarted once under 100 stations: the lookups that failed
// per station, and whether each station's next lookup after the server was
// back succeeded.
//
// The servers are bench/db/estacoes.sh's: it starts PostgreSQL and PgBouncer
// on 127.0.0.1 and runs this program with ZEL_BENCH_PG_PORTA,
// ZEL_BENCH_PGB_PORTA, ZEL_BENCH_PG_SENHA and ZEL_BENCH_PG_SCRIPT set.
// Stations pace their operations (an operator lays a card, opens the list);
// the loops are bounded and sized for a 2-core machine. Ours and the
// baseline alternate, --benchmark_repetitions=N times; a figure is the median
// of its runs' p99. ZEL_BENCH_ESTACOES_RODADAS sets the rounds (default 5);
// the arguments, when given, name the figures to run ("restart" for the
// restart).

#include "bench/ConsultasDoTeclado.h"
#include "bench/Figuras.h"

#include "apps/zeldb/EsquemaZel.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "server/Srv_Vmk00461.h"

#include <QCoreApplication>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Srv_Vmk00461;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr int kCartoes = 1'000'000;
constexpr int kComandas = 1'000;

using zelbench::kSqlCartao;
using zelbench::kSqlLista;

std::string cartaoId(int g) {
    char b[32];
    std::snprintf(b, sizeof b, "04%012X9000", unsigned(g));
    return b;
}
std::string comandaDe(int g) { return std::to_string(g % kComandas); }

struct Servidor {
    int porta = 0;
    std::string senha;
    std::string conexao(int p) const {
        return "Provider=PostgreSQL;Host=127.0.0.1;Port=" + std::to_string(p) +
               ";Database=zel;User ID=zel;Password=" + senha + ";Connect Timeout=5";
    }
    std::string conninfo(int p) const {
        return "host=127.0.0.1 port=" + std::to_string(p) + " dbname=zel user=zel password=" + senha +
               " connect_timeout=5";
    }
};

enum class Operacao { Cartao, Lista };
enum class Lado { Nosso, Base };

// What every station shares with the conductor: one block of shared memory
// made before the stations fork.
struct Estacao {
    std::atomic<int> estado;     // 0 starting, 1 connected, 2 done, -1 failed
    int feitas;                  // operations measured
    int falhas;                  // failed operations
    int erradas;                 // answers that were not the row asked for
    int sobrepostas;             // restart: operations that overlapped the restart
    int aposVolta;               // restart: 1 the first operation after the server was back succeeded, 0 it failed
    double cpu;                  // CPU time of the measured operations, microseconds
    char erro[240];
};
struct Controle {
    std::atomic<int> largada;    // 1: measure
    std::atomic<int> fora;       // restart: the server is going down or down
    std::atomic<int> deVolta;    // restart: the server is back
    std::atomic<int> fim;        // restart: stop
};

struct Carga {
    const char* nome;
    Operacao op;
    int estacoes;
    int porEstacao;              // operations each station measures
    int pausaMs;                 // mean pause between two operations of a station
    bool bouncer;
    zelbench::Meta meta;
};

template <class T>
T* compartilhado(std::size_t n) {
    void* p = mmap(nullptr, sizeof(T) * n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::runtime_error("cannot map shared memory");
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

void anota(Estacao& e, const std::string& t) {
    if (!e.erro[0])
        std::snprintf(e.erro, sizeof e.erro, "%s", t.c_str());
}

// This process's CPU time, in microseconds.
double cpuProprio() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Blocks until the conductor closes its end of the pipe (or two minutes).
bool esperaSinal(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 120000) == 1;
}

// One station's side of the work: connect, say so, wait for the start, then
// its operations. ours: through the module; base: libpq.
class Cliente {
public:
    virtual ~Cliente() = default;
    virtual bool conecta(std::string& erro) = 0;
    // true when it succeeded; resposta is checked by the caller
    virtual bool cartao(const std::string& id, std::string& resposta) = 0;
    virtual bool lista(std::size_t& linhas) = 0;
    std::string erro;
};

class Nosso final : public Cliente {
public:
    explicit Nosso(const std::string& conexao) {
        qputenv("ZEL_STRING_CONEXAO", QByteArray::fromStdString(conexao));
        rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
    }
    ~Nosso() override { delete rdmTecladoGenerico; }
    bool conecta(std::string& e) override {
        try {
            rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
            return true;
        } catch (const std::exception& x) {
            e = x.what();
            return false;
        }
    }
    bool cartao(const std::string& id, std::string& resposta) override {
        try {
            rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
        } catch (const std::exception& x) {
            erro = x.what();
            return false;
        }
        const ComandaMifare r = consultaComandaMifare(QString::fromStdString(id));
        resposta = r.texto;
        if (!r.ok)
            erro = r.texto;
        return r.ok;
    }
    bool lista(std::size_t& linhas) override {
        try {
            rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
        } catch (const std::exception& x) {
            erro = x.what();
            return false;
        }
        const zel::OleVariant v = getConsComan(QStringLiteral("0001"));
        if (!v.isPacket()) {
            erro = v.isText() ? v.AsString() : "no packet";
            return false;
        }
        linhas = v.AsPacket().rowCount();
        return true;
    }
};

class Base final : public Cliente {
public:
    explicit Base(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    ~Base() override { PQfinish(c_); }
    bool conecta(std::string& e) override {
        PQfinish(c_);
        c_ = PQconnectdb(conninfo_.c_str());
        if (PQstatus(c_) != CONNECTION_OK) {
            e = PQerrorMessage(c_);
            return false;
        }
        return true;
    }
    bool cartao(const std::string& id, std::string& resposta) override {
        const char* v[] = {id.c_str()};
        const int n[] = {int(id.size())};
        PGresult* r = PQexecParams(c_, kSqlCartao, 1, nullptr, v, n, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok)
            resposta = PQntuples(r) && !PQgetisnull(r, 0, 0) ? std::string(PQgetvalue(r, 0, 0)) : std::string();
        else
            erro = PQresultErrorMessage(r);
        PQclear(r);
        return ok;
    }
    bool lista(std::size_t& linhas) override {
        const char* v[] = {"0001"};
        const int n[] = {4};
        PGresult* r = PQexecParams(c_, kSqlLista, 1, nullptr, v, n, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok) {
            // every cell read, as a client of the list would
            linhas = std::size_t(PQntuples(r));
            const int colunas = PQnfields(r);
            std::vector<std::string> celulas(static_cast<std::size_t>(colunas));
            for (int i = 0; i < int(linhas); ++i)
                for (int c = 0; c < colunas; ++c)
                    if (!PQgetisnull(r, i, c))
                        celulas[std::size_t(c)].assign(PQgetvalue(r, i, c), std::size_t(PQgetlength(r, i, c)));
        } else {
            erro = PQresultErrorMessage(r);
        }
        PQclear(r);
        return ok;
    }

private:
    std::string conninfo_;
    PGconn* c_ = nullptr;
};

void pausa(std::mt19937& rng, int mediaMs) {
    if (mediaMs <= 0)
        return;
    std::uniform_int_distribution<int> d(mediaMs * 500, mediaMs * 1500);
    std::this_thread::sleep_for(std::chrono::microseconds(d(rng)));
}

bool esperaLargada(const Controle& ctl) {
    const auto limite = Relogio::now() + std::chrono::seconds(120);
    while (!ctl.largada.load()) {
        if (Relogio::now() > limite)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One operation, checked; true when it succeeded with the right answer.
bool opera(Cliente& l, Operacao op, std::mt19937& rng, Estacao& e) {
    if (op == Operacao::Lista) {
        std::size_t linhas = 0;
        if (!l.lista(linhas)) {
            anota(e, l.erro);
            return false;
        }
        if (linhas != std::size_t(kComandas)) {
            ++e.erradas;
            anota(e, "the list had " + std::to_string(linhas) + " rows");
        }
        return true;
    }
    const int g = std::uniform_int_distribution<int>(1, kCartoes)(rng);
    std::string resposta;
    if (!l.cartao(cartaoId(g), resposta)) {
        anota(e, l.erro);
        return false;
    }
    if (resposta != comandaDe(g)) {
        ++e.erradas;
        anota(e, "card " + cartaoId(g) + " gave '" + resposta + "', not '" + comandaDe(g) + "'");
    }
    return true;
}

std::unique_ptr<Cliente> fazLado(Lado lado, const Servidor& s, int porta) {
    if (lado == Lado::Nosso)
        return std::make_unique<Nosso>(s.conexao(porta));
    return std::make_unique<Base>(s.conninfo(porta));
}

// A station's process for a measured load.
[[noreturn]] void estacaoMedida(const Carga& c, Lado lado, const Servidor& s, int porta, int id, Estacao& e,
                                std::uint32_t* tempos, int largada, int fim) {
    int argc = 1;
    char nome[] = "estacao";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    std::mt19937 rng(std::uint32_t(id) * 7919u + (lado == Lado::Nosso ? 1u : 2u));
    int rc = 0;
    {
        std::unique_ptr<Cliente> l = fazLado(lado, s, porta);
        std::string erro;
        Estacao aquece{};
        if (!l->conecta(erro) || !opera(*l, c.op, rng, aquece)) {
            anota(e, erro.empty() ? std::string(aquece.erro) : erro);
            e.estado = -1;
            std::_Exit(1);
        }
        e.estado = 1;
        if (!esperaSinal(largada)) {
            anota(e, "the start never came");
            e.estado = -1;
            std::_Exit(1);
        }
        const double cpu0 = cpuProprio();
        for (int k = 0; k < c.porEstacao; ++k) {
            pausa(rng, c.pausaMs);
            const auto t0 = Relogio::now();
            const bool ok = opera(*l, c.op, rng, e);
            const auto t1 = Relogio::now();
            tempos[k] = std::uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count());
            ++e.feitas;
            if (!ok)
                ++e.falhas;
        }
        e.cpu = cpuProprio() - cpu0;
        rc = e.falhas || e.erradas ? 1 : 0;
        e.estado = 2;
        esperaSinal(fim);
    }
    std::fflush(nullptr);
    std::_Exit(rc);
}

// Waits for every child; false when one failed, with the first reason.
bool colhe(const std::vector<pid_t>& filhos, Estacao* est, std::string& erro) {
    bool ok = true;
    for (std::size_t i = 0; i < filhos.size(); ++i) {
        int st = 0;
        waitpid(filhos[i], &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            if (ok)
                erro = "station " + std::to_string(i) + ": " +
                       (est[i].erro[0] ? std::string(est[i].erro)
                                       : WIFSIGNALED(st) ? "killed by signal " + std::to_string(WTERMSIG(st))
                                                         : "exit " + std::to_string(WEXITSTATUS(st)));
            ok = false;
        }
    }
    return ok;
}

// Starts the stations, waits until each is connected, lets them go and
// gathers their times. The p99 in microseconds; cpu: a station's CPU time
// per measured operation (its pauses cost none). Every station waits on a
// pipe for the start and, once done, for the end, so that no station's
// start-up or exit runs while others measure.
double mede(const Carga& c, Lado lado, const Servidor& s, int porta, double& cpu) {
    int largada[2], fim[2];
    if (pipe(largada) != 0 || pipe(fim) != 0)
        throw std::runtime_error("cannot make the stations' pipes");
    Estacao* est = compartilhado<Estacao>(std::size_t(c.estacoes));
    std::uint32_t* tempos = compartilhado<std::uint32_t>(std::size_t(c.estacoes) * std::size_t(c.porEstacao));
    std::vector<pid_t> filhos;
    for (int i = 0; i < c.estacoes; ++i) {
        std::fflush(nullptr);
        const pid_t p = fork();
        if (p < 0)
            throw std::runtime_error("cannot fork station " + std::to_string(i));
        if (p == 0) {
            close(largada[1]);
            close(fim[1]);
            estacaoMedida(c, lado, s, porta, i, est[i], tempos + std::size_t(i) * std::size_t(c.porEstacao),
                          largada[0], fim[0]);
        }
        filhos.push_back(p);
    }
    // every station connected (or failed) before the clock starts, and
    // every one done before any goes
    auto esperaTodas = [&](int alem) {
        const auto limite = Relogio::now() + std::chrono::seconds(120);
        for (int i = 0; i < c.estacoes; ++i)
            while (est[i].estado.load() >= 0 && est[i].estado.load() < alem && Relogio::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    esperaTodas(1);
    close(largada[1]);
    esperaTodas(2);
    close(fim[1]);
    close(largada[0]);
    close(fim[0]);
    std::string erro;
    const bool ok = colhe(filhos, est, erro);
    double cpuTotal = 0;
    for (int i = 0; i < c.estacoes; ++i)
        cpuTotal += est[i].cpu;
    cpu = cpuTotal / double(c.estacoes * c.porEstacao);
    std::vector<std::uint32_t> v(tempos, tempos + std::size_t(c.estacoes) * std::size_t(c.porEstacao));
    munmap(est, sizeof(Estacao) * std::size_t(c.estacoes));
    munmap(tempos, sizeof(std::uint32_t) * v.size());
    if (!ok)
        throw std::runtime_error(std::string(c.nome) + (lado == Lado::Nosso ? " (ours)" : " (base)") + ": " + erro);
    std::sort(v.begin(), v.end());
    auto q = [&](std::size_t per) { return v[std::min(v.size() - 1, v.size() * per / 1000)]; };
    std::fprintf(stderr, "%s %s: p50=%u p90=%u p99=%u p99.9=%u max=%u us over %zu operations\n", c.nome,
                 lado == Lado::Nosso ? "ours" : "base", q(500), q(900), q(990), q(999), v.back(), v.size());
    return double(q(990));
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The restart under 100 stations: each station looks up cards until told to
// stop; the conductor restarts the server once meanwhile.
[[noreturn]] void estacaoReinicio(const Servidor& s, int id, Estacao& e, const Controle& ctl, int pausaMs) {
    int argc = 1;
    char nome[] = "estacao";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    std::mt19937 rng(std::uint32_t(id) * 104729u);
    e.aposVolta = -1;
    {
        Nosso l(s.conexao(s.porta));
        std::string erro;
        Estacao aquece{};
        if (!l.conecta(erro) || !opera(l, Operacao::Cartao, rng, aquece)) {
            anota(e, erro.empty() ? std::string(aquece.erro) : erro);
            e.estado = -1;
            std::_Exit(1);
        }
        e.estado = 1;
        if (!esperaLargada(ctl))
            std::_Exit(1);
        const auto limite = Relogio::now() + std::chrono::seconds(90);
        while (!ctl.fim.load() && Relogio::now() < limite) {
            pausa(rng, pausaMs);
            const bool voltou = ctl.deVolta.load() != 0;
            const bool foraAntes = ctl.fora.load() != 0;
            const bool ok = opera(l, Operacao::Cartao, rng, e);
            const bool foraDepois = ctl.fora.load() != 0;
            ++e.feitas;
            if (foraAntes || foraDepois || (!voltou && ctl.deVolta.load()))
                ++e.sobrepostas;
            if (!ok)
                ++e.falhas;
            if (voltou && e.aposVolta < 0)
                e.aposVolta = ok ? 1 : 0;
        }
    }
    e.estado = 2;
    std::_Exit(0);
}

void reinicio(const Servidor& s, const std::string& script, int estacoes, int pausaMs) {
    Estacao* est = compartilhado<Estacao>(std::size_t(estacoes));
    Controle* ctl = compartilhado<Controle>(1);
    std::vector<pid_t> filhos;
    for (int i = 0; i < estacoes; ++i) {
        std::fflush(nullptr);
        const pid_t p = fork();
        if (p < 0)
            throw std::runtime_error("cannot fork station " + std::to_string(i));
        if (p == 0)
            estacaoReinicio(s, i, est[i], *ctl, pausaMs);
        filhos.push_back(p);
    }
    const auto limite = Relogio::now() + std::chrono::seconds(120);
    for (int i = 0; i < estacoes; ++i)
        while (est[i].estado.load() == 0 && Relogio::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ctl->largada = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ctl->fora = 1;
    const auto t0 = Relogio::now();
    const int rc = std::system(("bash '" + script + "' reinicia").c_str());
    const auto t1 = Relogio::now();
    ctl->fora = 0;
    ctl->deVolta = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1500, 4 * pausaMs)));
    ctl->fim = 1;
    std::string erro;
    colhe(filhos, est, erro);
    if (rc != 0)
        throw std::runtime_error("the server did not restart");

    int maxFalhas = 0, totalFalhas = 0, semVolta = 0, proximaOk = 0, acimaDasSobrepostas = 0, erradas = 0;
    std::vector<int> porFalhas;
    for (int i = 0; i < estacoes; ++i) {
        maxFalhas = std::max(maxFalhas, est[i].falhas);
        totalFalhas += est[i].falhas;
        erradas += est[i].erradas;
        if (est[i].falhas > est[i].sobrepostas)
            ++acimaDasSobrepostas;
        if (est[i].aposVolta == 1)
            ++proximaOk;
        else if (est[i].aposVolta < 0)
            ++semVolta;
        if (std::size_t(est[i].falhas) >= porFalhas.size())
            porFalhas.resize(std::size_t(est[i].falhas) + 1);
        ++porFalhas[std::size_t(est[i].falhas)];
    }
    std::string dist;
    for (std::size_t f = 0; f < porFalhas.size(); ++f)
        if (porFalhas[f])
            dist += (dist.empty() ? "" : ",") + std::to_string(f) + ":" + std::to_string(porFalhas[f]);
    std::printf("restart stations=%d restart_ms=%lld failed_total=%d failed_max_per_station=%d "
                "stations_by_failed_lookups=%s stations_failing_more_than_in_flight=%d "
                "next_after_back_ok=%d/%d wrong_answers=%d\n",
                estacoes, (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(),
                totalFalhas, maxFalhas, dist.c_str(), acimaDasSobrepostas, proximaOk, estacoes - semVolta, erradas);
    for (int i = 0; i < estacoes; ++i)
        std::fprintf(stderr, "restart station %d: lookups=%d failed=%d overlapping_restart=%d next_after_back=%s%s%s\n",
                     i, est[i].feitas, est[i].falhas, est[i].sobrepostas,
                     est[i].aposVolta == 1 ? "ok" : est[i].aposVolta == 0 ? "FAILED" : "none",
                     est[i].erro[0] ? " first error: " : "", est[i].erro);
    std::fflush(nullptr);
    munmap(est, sizeof(Estacao) * std::size_t(estacoes));
    munmap(ctl, sizeof(Controle));
}

// The schema and the data, from a process of its own (the conductor stays
// free of Qt, so that every station starts clean).
void preenche(const Servidor& s) {
    std::fflush(nullptr);
    const pid_t p = fork();
    if (p == 0) {
        int argc = 1;
        char nome[] = "carga";
        char* argv[] = {nome, nullptr};
        QCoreApplication app(argc, argv);
        try {
            zel::TADOConnection c;
            c.Mode = zel::ConnectMode::ReadWrite;
            c.ConnectionString = QString::fromStdString(s.conexao(s.porta));
            c.Open();
            zeldb::EsquemaZel::cria(c, false);
            const int n = kComandas;
            for (const QString& sql : {
                     QStringLiteral("INSERT INTO CONSUMIDOR (CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR, CDIDCONSUMID, "
                                    "NRCPFRESPCON, CDTIPOCONS, VRLIMCONSUMO) SELECT '1', 'C' || g, "
                                    "'Consumidor ' || g, 'B1', '52998224725', '01', g * 1.5 "
                                    "FROM generate_series(1, %1) g").arg(n),
                     QStringLiteral("INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL, CDCONSUMIDOR) "
                                    "SELECT g::text, '0001', CASE WHEN g % 3 = 0 THEN NULL ELSE 'C' || g END "
                                    "FROM generate_series(1, %1) g").arg(n),
                     QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, DSCOMANDA, NRVENDAREST) "
                                    "SELECT '0001', g::text, g::text FROM generate_series(1, %1) g").arg(n),
                     QStringLiteral("INSERT INTO COMANDAZEL (CDCARTAOMIFARE, DSCOMANDAZEL, CDFILIAL) "
                                    "SELECT '04' || lpad(upper(to_hex(g)), 12, '0') || '9000', (g % %2)::text, "
                                    "'0001' FROM generate_series(1, %1) g").arg(kCartoes).arg(kComandas),
                     QStringLiteral("ANALYZE")})
                c.Execute(sql);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_estacoes: cannot fill the database: %s\n", e.what());
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int st = 0;
    waitpid(p, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        throw std::runtime_error("the database was not filled");
}

int numeroDe(const char* env) {
    const char* v = std::getenv(env);
    if (!v || !*v)
        throw std::runtime_error(std::string(env) + " is not set: run this through bench/db/estacoes.sh");
    return std::atoi(v);
}

} // namespace

int main(int argc, char** argv) {
    // scripts/bench asks each program for its Google Benchmark pairs: this
    // one has none
    if (std::getenv("ZEL_BENCH_LISTA"))
        return 0;
    int repeticoes = 5;
    if (const char* r = std::getenv("ZEL_BENCH_ESTACOES_RODADAS"))
        repeticoes = std::max(1, std::atoi(r));
    std::vector<std::string> so;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--benchmark_", 0) != 0)
            so.push_back(a);
    }
    try {
        Servidor s;
        s.porta = numeroDe("ZEL_BENCH_PG_PORTA");
        const int portaBouncer = numeroDe("ZEL_BENCH_PGB_PORTA");
        s.senha = std::getenv("ZEL_BENCH_PG_SENHA") ? std::getenv("ZEL_BENCH_PG_SENHA") : "";
        const char* script = std::getenv("ZEL_BENCH_PG_SCRIPT");
        if (!script)
            throw std::runtime_error("ZEL_BENCH_PG_SCRIPT is not set: run this through bench/db/estacoes.sh");
        preenche(s);

        const Carga cargas[] = {
            {"stations_card_lookup_100", Operacao::Cartao, 100, 100, 25, false, {1.2, 0}},
            {"stations_list_100", Operacao::Lista, 100, 8, 400, false, {1.3, 0}},
            {"stations_card_lookup_pgbouncer_500", Operacao::Cartao, 500, 30, 150, true, {1.5, 0}},
        };
        auto quer = [&](const std::string& n) { return so.empty() || std::find(so.begin(), so.end(), n) != so.end(); };
        for (const Carga& c : cargas) {
            if (!quer(c.nome))
                continue;
            const int porta = c.bouncer ? portaBouncer : s.porta;
            std::vector<double> nossos, bases;
            for (int r = 0; r < repeticoes; ++r) {
                // alternated, so that a slow spell of the machine falls on both
                const bool nossoPrimeiro = r % 2 == 0;
                for (int lado = 0; lado < 2; ++lado) {
                    const bool nosso = (lado == 0) == nossoPrimeiro;
                    double cpu = 0;
                    const double p99 = mede(c, nosso ? Lado::Nosso : Lado::Base, s, porta, cpu);
                    (nosso ? nossos : bases).push_back(p99);
                    std::fprintf(stderr, "%s run %d %s p99=%.0f us, stations' CPU %.0f us an operation\n", c.nome,
                                 r + 1, nosso ? "ours" : "base", p99, cpu);
                }
            }
            zelbench::imprime(c.nome, mediana(nossos), mediana(bases), c.meta);
        }
        if (quer("restart"))
            reinicio(s, script, 100, 100);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_estacoes: %s\n", e.what());
        return 1;
    }
    return 0;
}
