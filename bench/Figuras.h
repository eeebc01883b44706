#pragma once
// The suite's figures: each program measures its pairs (ours and the bare
// baseline, in the same run) and prints one line per figure on stdout,
//   bench NAME ours=X base=Y ratio=Z aim=W
// times in microseconds, memory in bytes; base=- and ratio=- where a figure
// has no baseline. Google Benchmark's own table goes to stderr.
//
// A figure is the median of its rounds (ZEL_BENCH_REPETICOES, at least ten
// unless told fewer; default 11): each round runs ours and its baseline one
// after the other, the order swapped every round, so that a load which comes
// and goes weighs on both alike; a figure's rounds run before the next
// figure's.
//
// Other modes, for scripts/bench:
//   ZEL_BENCH_LISTA=1        prints "figure NAME OURS BASE AIM" per figure
//                            (BASE "-" without one) and runs nothing;
//   --benchmark_filter=RE    runs the matching benchmarks once, prints no
//                            figure (an instruction count under callgrind);
//   ZEL_BENCH_ITERACOES=N    every benchmark runs exactly N iterations.

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelbench {

// What a figure must hold: a ratio to its baseline, a bound on its own
// value, or both.
struct Meta {
    double razao = 0;  // 0: none
    double limite = 0; // 0: none; in the figure's own unit
};

// Keeps every run's real time per iteration, in microseconds, by name.
class Coletor : public benchmark::ConsoleReporter {
public:
    Coletor() : ConsoleReporter(OO_Tabular) { SetOutputStream(&std::cerr); }

    // The machine's description once, not once per round.
    bool ReportContext(const Context& c) override {
        if (contexto_)
            return true;
        contexto_ = true;
        return ConsoleReporter::ReportContext(c);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                tempos_[r.run_name.str()].push_back(r.real_accumulated_time * 1e6 /
                                                    double(r.iterations));
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over the rounds; empty when the benchmark did not run
    // (filtered out, or it failed).
    std::optional<double> micros(const std::string& nome) const {
        const auto i = tempos_.find(nome);
        if (i == tempos_.end() || i->second.empty())
            return std::nullopt;
        std::vector<double> v = i->second;
        std::sort(v.begin(), v.end());
        const std::size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }

    std::size_t rodadas(const std::string& nome) const {
        const auto i = tempos_.find(nome);
        return i == tempos_.end() ? 0 : i->second.size();
    }

    // Figures that could not be printed; a program exits non-zero with any.
    int faltas = 0;

private:
    bool contexto_ = false;
    std::map<std::string, std::vector<double>> tempos_;
};

inline std::string numero(double v) {
    char b[32];
    if (std::fabs(v) >= 100)
        std::snprintf(b, sizeof b, "%.0f", v);
    else if (std::fabs(v) >= 10)
        std::snprintf(b, sizeof b, "%.1f", v);
    else
        std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

inline std::string textoMeta(const Meta& m) {
    char b[48] = "-";
    if (m.razao > 0 && m.limite > 0)
        std::snprintf(b, sizeof b, "%gx,<%g", m.razao, m.limite);
    else if (m.razao > 0)
        std::snprintf(b, sizeof b, "%gx", m.razao);
    else if (m.limite > 0)
        std::snprintf(b, sizeof b, "<%g", m.limite);
    return b;
}

// One figure line, from values already measured.
inline void imprime(const std::string& nome, double nosso, std::optional<double> base,
                    const Meta& meta) {
    std::string linha = "bench " + nome + " ours=" + numero(nosso);
    if (base && *base > 0)
        linha += " base=" + numero(*base) + " ratio=" + numero(nosso / *base);
    else
        linha += " base=- ratio=-";
    linha += " aim=" + textoMeta(meta) + "\n";
    std::fputs(linha.c_str(), stdout);
    std::fflush(stdout);
}

// One figure line from two benchmarks of this run; nothing when one of them
// did not run (it failed: stderr says why), which counts as a missing figure.
inline void imprime(Coletor& c, const std::string& nome, const std::string& nosso,
                    const std::string& base, const Meta& meta) {
    const std::optional<double> n = c.micros(nosso);
    const std::optional<double> b = base.empty() ? std::nullopt : c.micros(base);
    if (!n || (!base.empty() && !b)) {
        std::fprintf(stderr, "bench %s: %s did not run\n", nome.c_str(),
                     (n ? base : nosso).c_str());
        ++c.faltas;
        return;
    }
    imprime(nome, *n, b, meta);
}

// A timed figure: the benchmark that is ours and the one that is its
// baseline (empty: a bound alone), by their run names.
struct Figura {
    std::string nome, nosso, base;
    Meta meta;
};

inline long numeroDoAmbiente(const char* var, long padrao) {
    const char* v = std::getenv(var);
    if (!v || !*v)
        return padrao;
    char* fim = nullptr;
    const long n = std::strtol(v, &fim, 10);
    if (*fim || n < 1) {
        std::fprintf(stderr, "bench: %s=%s is not a positive whole number\n", var, v);
        std::exit(2);
    }
    return n;
}

// Registers a benchmark; with ZEL_BENCH_ITERACOES set it runs that many
// iterations exactly, so that two counts of instructions can be subtracted.
template <class Fn>
benchmark::internal::Benchmark* registra(const std::string& nome, Fn&& fn) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(nome.c_str(), std::forward<Fn>(fn));
    if (const long n = numeroDoAmbiente("ZEL_BENCH_ITERACOES", 0))
        b->Iterations(n);
    return b;
}

inline std::string exato(const std::string& nome) {
    std::string re = "^";
    for (char ch : nome) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
            re += '\\';
        re += ch;
    }
    return re + "$";
}

// True when the command line picked benchmarks: they run once, no figure.
inline bool filtrado() {
    const std::string filtro = benchmark::GetBenchmarkFilter();
    return !filtro.empty() && filtro != "." && filtro != "all";
}

// Set-up that an instruction count leaves out (a database built on first
// use), for its lifetime; nothing outside a count.
class ForaDaContagem {
public:
    ForaDaContagem() : ativo_(filtrado()) {
        if (ativo_)
            CALLGRIND_TOGGLE_COLLECT;
    }
    ~ForaDaContagem() {
        if (ativo_)
            CALLGRIND_TOGGLE_COLLECT;
    }
    ForaDaContagem(const ForaDaContagem&) = delete;
    ForaDaContagem& operator=(const ForaDaContagem&) = delete;

private:
    bool ativo_;
};

// The program's run: Google Benchmark's flags, then the figures in rounds
// (or one of the modes above), then every other registered benchmark once,
// for its table. Returns the number of figures that could not be measured.
inline int corre(int* argc, char** argv, const std::vector<Figura>& figuras) {
    const bool lista = std::getenv("ZEL_BENCH_LISTA") && *std::getenv("ZEL_BENCH_LISTA") == '1';
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        std::exit(2);
    if (lista) {
        for (const Figura& f : figuras)
            std::printf("figure %s %s %s %s\n", f.nome.c_str(), f.nosso.c_str(),
                        f.base.empty() ? "-" : f.base.c_str(), textoMeta(f.meta).c_str());
        std::fflush(stdout);
        std::exit(0);
    }
    Coletor c;
    if (filtrado()) {
        // Under callgrind --collect-atstart=no, only these are counted.
        CALLGRIND_TOGGLE_COLLECT;
        benchmark::RunSpecifiedBenchmarks(&c);
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    // A figure's rounds run together: what one figure's runs leave in the
    // heap (a 100,000-row XML read leaves the binary read of the same rows
    // at twice its time) does not weigh on another's.
    const long rodadas = numeroDoAmbiente("ZEL_BENCH_REPETICOES", 11);
    for (const Figura& f : figuras)
        for (long r = 0; r < rodadas; ++r) {
            std::vector<std::string> par{f.nosso};
            if (!f.base.empty())
                par.insert(r % 2 ? par.begin() : par.end(), f.base);
            for (const std::string& b : par)
                if (!benchmark::RunSpecifiedBenchmarks(&c, exato(b)))
                    std::fprintf(stderr, "bench: no benchmark is named %s\n", b.c_str());
        }
    // The others, once each.
    std::string outras;
    for (const Figura& f : figuras)
        for (const std::string* b : {&f.nosso, &f.base})
            if (!b->empty())
                outras += (outras.empty() ? "" : "|") + exato(*b);
    benchmark::RunSpecifiedBenchmarks(&c, "-" + outras); // a leading - negates
    for (const Figura& f : figuras)
        imprime(c, f.nome, f.nosso, f.base, f.meta);
    return c.faltas;
}

} // namespace zelbench
