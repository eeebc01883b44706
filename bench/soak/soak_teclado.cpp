// The shift compressed, as a program:
//
//   soak_teclado [CALLS]     (default 20000; ZEL_SOAK_CHAMADAS too)
//
// Exits 1 when a call did not end as its script says, or, with
// ZEL_SOAK_ESTRITO=1, when a figure is over its aim.

#include "Turno.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // scripts/bench asks every program for its figures with baselines: none.
    if (qEnvironmentVariableIntValue("ZEL_BENCH_LISTA") == 1)
        return 0;
    long total = 20000;
    if (const char* n = std::getenv("ZEL_SOAK_CHAMADAS"))
        total = std::atol(n);
    // Options of the benchmark runner (--benchmark_...) are not ours.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            total = std::atol(argv[i]);
    if (total <= 0) {
        std::fprintf(stderr, "soak: the number of calls must be a positive number\n");
        return 2;
    }
    // Kept for the process, as the module keeps the one it makes.
    new QApplication(argc, argv);
    const int rc = rodaTurno(total, qEnvironmentVariableIntValue("ZEL_SOAK_ESTRITO") == 1);
    // Qt is not torn down by static destructors (Qt SQL's go first).
    std::_Exit(rc);
}
