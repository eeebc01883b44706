// A point-of-sale host that is not a Qt program: it links no Qt of its own,
// loads the keypad module with dlopen and calls its plain export, as a host
// written with another toolkit, or none, does.
//
//   host_sem_qt MODULE CALLS [HEADER PROMPT]
//
// Makes CALLS calls in a row (the module keeps the application it made for
// the next one) with the value "antes", and prints one line for each:
// "chamada N: confirmado=1 valor=7". Exit 0 once every call has returned,
// 2 on a usage or load error, 3 when Qt was in the process before the module
// was loaded (the program would then not be what it says).

#include "Pkg_Vmk00461.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int contaQt(dl_phdr_info* info, size_t, void* dados) {
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6"))
        ++*static_cast<int*>(dados);
    return 0;
}

bool qtCarregado() {
    int n = 0;
    dl_iterate_phdr(contaQt, &n);
    return n > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: host_sem_qt MODULE CALLS [HEADER PROMPT]\n");
        return 2;
    }
    char* fim = nullptr;
    const long chamadas = std::strtol(argv[2], &fim, 10);
    if (*fim || chamadas < 1 || chamadas > 100) {
        std::fprintf(stderr, "host_sem_qt: CALLS takes a number from 1 to 100, not \"%s\"\n", argv[2]);
        return 2;
    }
    const std::string cabecalho = argc == 5 ? argv[3] : "Comanda";
    const std::string titulo = argc == 5 ? argv[4] : "Informe a comanda";
    if (qtCarregado()) {
        std::fprintf(stderr, "host_sem_qt: Qt is loaded before the module: this host must link none\n");
        return 3;
    }
    void* modulo = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
        std::fprintf(stderr, "host_sem_qt: cannot load the module %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto teclado = reinterpret_cast<TTecladoNumerico>(dlsym(modulo, "TecladoNumerico"));
    if (!teclado) {
        std::fprintf(stderr, "host_sem_qt: the module %s does not export TecladoNumerico\n", argv[1]);
        return 2;
    }
    for (long i = 1; i <= chamadas; ++i) {
        std::string valor = "antes";
        const bool confirmado = teclado(valor, cabecalho, titulo, "Informe a comanda.", 10, false,
                                        false, false, "", false);
        std::printf("chamada %ld: confirmado=%d valor=%s\n", i, confirmado ? 1 : 0, valor.c_str());
        std::fflush(stdout);
    }
    // The module stays loaded: a host unloads its packages only at its end.
    return 0;
}
