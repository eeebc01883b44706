// The card lookup and the comanda list across a network link with a delay,
// each beside a bare libpq client doing the same work with the same
// settings (scram-sha-256, TLS required, the same time-outs):
//   network_first_lookup_Nms   the keypad's first card lookup (pedeComandaCartao):
//                              connect, authenticate, look up (no early connect)
//   network_lookup_Nms         a later one, on the open session
//   network_first_list_Nms     the same for the comanda list (pedeLista)
//   network_list_Nms
// N is the round trip of the link (ZEL_BENCH_REDE_MS). Aims: 1.3x for the
// first calls, 1.1x for the later ones. Each figure's round trips are
// counted once, on the station's interface, and printed as
//   roundtrips NAME ours=R base=R aim=+K      (ours at most base + K)
//
// bench/rede/rede.sh builds the network and runs this program inside the
// station's namespace with ZEL_BENCH_REDE_CONEXAO (the module's string,
// without Connect Timeout), ZEL_BENCH_REDE_CONNINFO (libpq's),
// ZEL_BENCH_REDE_IF (the interface that carries the link) and
// ZEL_BENCH_REDE_SERVIDOR (the server's address).

#include "bench/Figuras.h"
#include "bench/ConsultasDoTeclado.h"

#include "server/ConsultaDados.h"
#include "tests/system/rede/Chamadas.h" // the keypad's calls, waited for

#include <QCoreApplication>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

using namespace Srv_Vmk00461;
using Relogio = std::chrono::steady_clock;

namespace {

const char* const kCartao = "04A1B2C3D4E5F69000"; // the demo's card of comanda 7
const char* const kComandaDoCartao = "7";
const char* const kFilial = "0001";

using zelbench::kSqlCartao;
using zelbench::kSqlLista;

std::string ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    if (!v || !*v)
        throw std::runtime_error(std::string(nome) + " is not set: run this through bench/rede/rede.sh");
    return v;
}

// Round trips of one piece of work, from the packets on the station's
// interface: each flight of the station's data (a SYN included) that the
// server answered with data (a SYN-ACK included) is one. Pure
// acknowledgements and a last flight nobody answers (the goodbye) are none.
class ContaVoltas {
public:
    ContaVoltas(const std::string& interface, const std::string& servidor) {
        s_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL));
        if (s_ < 0)
            throw std::runtime_error("cannot open a packet socket (root, in the station's namespace?)");
        int tamanho = 8 << 20;
        ::setsockopt(s_, SOL_SOCKET, SO_RCVBUFFORCE, &tamanho, sizeof tamanho);
        sockaddr_ll ll{};
        ll.sll_family = AF_PACKET;
        ll.sll_protocol = htons(ETH_P_ALL);
        ll.sll_ifindex = int(if_nametoindex(interface.c_str()));
        if (ll.sll_ifindex == 0 || ::bind(s_, reinterpret_cast<sockaddr*>(&ll), sizeof ll) != 0)
            throw std::runtime_error("cannot listen on the interface " + interface);
        if (::inet_pton(AF_INET, servidor.c_str(), &servidor_) != 1)
            throw std::runtime_error("not an IPv4 address: " + servidor);
        descarta();
    }
    ~ContaVoltas() { ::close(s_); }
    ContaVoltas(const ContaVoltas&) = delete;
    ContaVoltas& operator=(const ContaVoltas&) = delete;

    // The round trips of fn. Every packet of its work is queued on the
    // socket by the time it returns: the kernel hands a packet to packet
    // sockets before TCP sees it.
    int conta(const std::function<void()>& fn) {
        descarta();
        fn();
        int voltas = 0;
        bool estacaoFalou = false;
        unsigned char b[65536];
        for (;;) {
            const ssize_t n = ::recv(s_, b, sizeof b, 0);
            if (n <= 0)
                break;
            int sentido = 0; // 1 station to server, 2 server to station
            if (!segmento(b, std::size_t(n), sentido))
                continue;
            if (sentido == 1)
                estacaoFalou = true;
            else if (estacaoFalou) {
                ++voltas;
                estacaoFalou = false;
            }
        }
        return voltas;
    }

private:
    void descarta() {
        unsigned char b[65536];
        while (::recv(s_, b, sizeof b, 0) > 0) {
        }
    }

    // Whether the frame is a TCP segment with data or a SYN between the
    // station and the server on port 5432, and which way it went.
    bool segmento(const unsigned char* b, std::size_t n, int& sentido) const {
        if (n < sizeof(ethhdr) + sizeof(iphdr))
            return false;
        const auto* eth = reinterpret_cast<const ethhdr*>(b);
        if (ntohs(eth->h_proto) != ETH_P_IP)
            return false;
        const auto* ip = reinterpret_cast<const iphdr*>(b + sizeof(ethhdr));
        const std::size_t ihl = std::size_t(ip->ihl) * 4;
        if (ip->protocol != IPPROTO_TCP || n < sizeof(ethhdr) + ihl + sizeof(tcphdr))
            return false;
        const auto* tcp = reinterpret_cast<const tcphdr*>(b + sizeof(ethhdr) + ihl);
        const std::size_t dados = std::size_t(ntohs(ip->tot_len)) - ihl - std::size_t(tcp->doff) * 4;
        if (dados == 0 && !tcp->syn)
            return false;
        if (ip->daddr == servidor_.s_addr && ntohs(tcp->dest) == 5432)
            sentido = 1;
        else if (ip->saddr == servidor_.s_addr && ntohs(tcp->source) == 5432)
            sentido = 2;
        else
            return false;
        return true;
    }

    int s_ = -1;
    in_addr servidor_{};
};

// The module's side, as the keypad calls it: the call handed to the data
// path's thread, the event loop run until its result comes back. A first
// call finds the thread's session made for another connection string (the
// two differ in Connect Timeout alone, 5 or 6 s), so it connects afresh, as
// after a start; a later one finds its own session open.
std::string conexaoNossa(bool outra) {
    std::string s = ambiente("ZEL_BENCH_REDE_CONEXAO");
    return outra ? s + ";Connect Timeout=6" : s + ";Connect Timeout=5";
}

bool confere(benchmark::State* state, bool lista, const ResultadoConsulta& r) {
    const bool ok = r.fim == FimConsulta::Ok &&
                    (lista ? r.lista.rowCount() > 0 : r.comanda == kComandaDoCartao);
    if (!ok) {
        const std::string e = std::string(lista ? "pedeLista: " : "pedeComandaCartao: ") + r.frase +
                              (r.detalhe.empty() ? "" : " (" + r.detalhe + ")");
        if (state)
            state->SkipWithError(e.c_str());
        else
            std::fprintf(stderr, "bench_rede: %s\n", e.c_str());
    }
    return ok;
}

bool nossoCartao(benchmark::State* state, const std::string& conexao) {
    return confere(state, false, rede::espera(rede::Chamada::Cartao, conexao));
}

bool nossaLista(benchmark::State* state, const std::string& conexao) {
    return confere(state, true, rede::espera(rede::Chamada::Lista, conexao));
}

// The baseline's side: libpq with the same settings.
PGconn* conecta() {
    PGconn* c = PQconnectdb(ambiente("ZEL_BENCH_REDE_CONNINFO").c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_rede: libpq: %s", PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    return c;
}

bool baseCartao(PGconn* c) {
    const char* v[1] = {kCartao};
    PGresult* r = PQexecParams(c, kSqlCartao, 1, nullptr, v, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
                    std::string(PQgetvalue(r, 0, 0)) == kComandaDoCartao;
    PQclear(r);
    return ok;
}

bool baseLista(PGconn* c) {
    const char* v[1] = {kFilial};
    PGresult* r = PQexecParams(c, kSqlLista, 1, nullptr, v, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    // The rows read as the module reads them: every cell.
    std::size_t bytes = 0;
    for (int i = 0; ok && i < PQntuples(r); ++i)
        for (int k = 0; k < PQnfields(r); ++k)
            bytes += std::size_t(PQgetlength(r, i, k));
    benchmark::DoNotOptimize(bytes);
    PQclear(r);
    return ok;
}

using Trabalho = bool (*)(benchmark::State*, const std::string&);
using TrabalhoBase = bool (*)(PGconn*);

double segundos(Relogio::time_point a) {
    return std::chrono::duration<double>(Relogio::now() - a).count();
}

// A first call: a fresh session's connect and the call, timed.
void primeiraNossa(benchmark::State& state, Trabalho trabalho) {
    bool outra = false;
    for (auto _ : state) {
        outra = !outra;
        const auto t = Relogio::now();
        if (!trabalho(&state, conexaoNossa(outra)))
            break;
        state.SetIterationTime(segundos(t));
    }
}

void primeiraBase(benchmark::State& state, TrabalhoBase trabalho) {
    for (auto _ : state) {
        const auto t = Relogio::now();
        PGconn* c = conecta();
        if (!c || !trabalho(c)) {
            PQfinish(c);
            state.SkipWithError("the bare libpq client failed");
            break;
        }
        state.SetIterationTime(segundos(t));
        PQfinish(c);
    }
}

// A later call: the session opened (and used once) before the timing.
void seguinteNossa(benchmark::State& state, Trabalho trabalho) {
    const std::string conexao = conexaoNossa(false);
    if (!trabalho(&state, conexao))
        return;
    for (auto _ : state) {
        const auto t = Relogio::now();
        if (!trabalho(&state, conexao))
            break;
        state.SetIterationTime(segundos(t));
    }
}

void seguinteBase(benchmark::State& state, TrabalhoBase trabalho) {
    PGconn* c = conecta();
    if (!c || !trabalho(c)) {
        PQfinish(c);
        state.SkipWithError("the bare libpq client failed");
        return;
    }
    for (auto _ : state) {
        const auto t = Relogio::now();
        if (!trabalho(c)) {
            state.SkipWithError("the bare libpq client failed");
            break;
        }
        state.SetIterationTime(segundos(t));
    }
    PQfinish(c);
}

struct Caso {
    std::string nome;
    bool primeira;
    Trabalho nosso;
    TrabalhoBase base;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* msEnv = std::getenv("ZEL_BENCH_REDE_MS");
    const std::string ms = msEnv && *msEnv ? msEnv : "0";
    const std::string sufixo = "_" + ms + "ms";
    const bool lento = std::atoi(ms.c_str()) > 0;

    const Caso casos[] = {
        {"network_first_lookup" + sufixo, true, nossoCartao, baseCartao},
        {"network_lookup" + sufixo, false, nossoCartao, baseCartao},
        {"network_first_list" + sufixo, true, nossaLista, baseLista},
        {"network_list" + sufixo, false, nossaLista, baseLista},
    };
    std::vector<zelbench::Figura> figuras;
    for (const Caso& k : casos) {
        // A run of about half a second over the slow links; more on the fast one.
        const int iteracoes = k.primeira ? (lento ? 2 : 20) : (lento ? 8 : 200);
        auto* n = zelbench::registra("ours_" + k.nome, [k](benchmark::State& s) {
            k.primeira ? primeiraNossa(s, k.nosso) : seguinteNossa(s, k.nosso);
        });
        auto* b = zelbench::registra("base_" + k.nome, [k](benchmark::State& s) {
            k.primeira ? primeiraBase(s, k.base) : seguinteBase(s, k.base);
        });
        for (auto* r : {n, b}) {
            r->UseManualTime()->Unit(benchmark::kMillisecond);
            if (!std::getenv("ZEL_BENCH_ITERACOES"))
                r->Iterations(iteracoes);
        }
        // Google Benchmark's run names carry the fixed iterations and the manual clock.
        const long fixas = zelbench::numeroDoAmbiente("ZEL_BENCH_ITERACOES", iteracoes);
        const std::string corrida = "/iterations:" + std::to_string(fixas) + "/manual_time";
        figuras.push_back({k.nome, "ours_" + k.nome + corrida, "base_" + k.nome + corrida,
                           zelbench::Meta{k.primeira ? 1.3 : 1.1, 0}});
    }
    int faltas = 0;
    try {
        faltas = zelbench::corre(&argc, argv, figuras);
        // The round trips of each figure, once.
        ContaVoltas contador(ambiente("ZEL_BENCH_REDE_IF"), ambiente("ZEL_BENCH_REDE_SERVIDOR"));
        for (const Caso& k : casos) {
            bool nossoOk = true, baseOk = true;
            int nosso = 0, base = 0;
            PGconn* c = nullptr;
            if (k.primeira) {
                // after the figures' runs the session is for conexaoNossa(false)
                nosso = contador.conta([&] { nossoOk = k.nosso(nullptr, conexaoNossa(true)); });
                base = contador.conta([&] { c = conecta(); baseOk = c && k.base(c); });
            } else {
                nossoOk = k.nosso(nullptr, conexaoNossa(false));
                if (nossoOk)
                    nosso = contador.conta([&] { nossoOk = k.nosso(nullptr, conexaoNossa(false)); });
                c = conecta();
                baseOk = c && k.base(c);
                if (baseOk)
                    base = contador.conta([&] { baseOk = k.base(c); });
            }
            PQfinish(c);
            if (!nossoOk || !baseOk) {
                std::fprintf(stderr, "bench_rede: the round trips of %s could not be counted (%s failed)\n",
                             k.nome.c_str(), nossoOk ? "the baseline" : "ours");
                ++faltas;
            }
            std::printf("roundtrips %s ours=%s base=%s aim=+%d\n", k.nome.c_str(),
                        nossoOk ? std::to_string(nosso).c_str() : "-",
                        baseOk ? std::to_string(base).c_str() : "-", k.primeira ? 1 : 0);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rede: %s\n", e.what());
        return 1;
    }
    return faltas ? 1 : 0;
}
