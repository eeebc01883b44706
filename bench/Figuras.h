#pragma once
// The suite's figures: each program measures its pairs (ours and the bare
// baseline, in the same run) and prints one line per figure on stdout,
//   bench NAME ours=X base=Y ratio=Z aim=W
// times in microseconds, memory in bytes; base=- and ratio=- where a figure
// has no baseline. Google Benchmark's own table goes to stderr. With
// repetitions, a benchmark's figure is the median of its repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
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

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                tempos_[r.run_name.str()].push_back(r.real_accumulated_time * 1e6 /
                                                    double(r.iterations));
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over the repetitions; empty when the benchmark did not run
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

    // Figures that could not be printed; a program exits non-zero with any.
    int faltas = 0;

private:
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
// did not run (a --benchmark_filter left it out, or it failed: stderr says
// why), which counts as a missing figure.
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

} // namespace zelbench
