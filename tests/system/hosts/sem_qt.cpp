// A host that is not a Qt program: it links no Qt, never sets its C locale
// (so it runs in "C"), loads the installed keypad module with dlopen and
// calls its plain export, as a host written with another toolkit does.
//
//   hospedeiro_sem_qt MODULE locale   on a real X server: a keypad is opened
//       (xdotool presses Esc in it), then the host's C locale must be as it
//       was in every category and "1.5" must still read as 1.5.
//   hospedeiro_sem_qt MODULE thread   the first call comes from a thread that
//       is not the process's main one, before any application exists: it
//       must be refused at once.
//
// Exit 0 when the host found what it expects, 1 when not (with why on
// standard error), 2 on a usage or load error.

#include "Pkg_Vmk00461.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

int falha(const std::string& porque) {
    std::fprintf(stderr, "hospedeiro_sem_qt: %s\n", porque.c_str());
    return 1;
}

bool chama(TTecladoNumerico teclado, std::string& valor) {
    return teclado(valor, "Mesa", "Informe o n\xFAmero da mesa", "Informe um valor", 10, false,
                   false, false, "", false);
}

// Presses Esc in the keypad once its window is up, as an operator would.
pid_t fechaComEsc() {
    const char* args[] = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Mesa$",
                          "windowactivate", "--sync", "key", "Escape", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        return 0;
    return pid;
}

int locale(TTecladoNumerico teclado) {
    const std::string antes = std::setlocale(LC_ALL, nullptr);
    const pid_t xdotool = fechaComEsc();
    if (!xdotool)
        return falha("cannot start xdotool");
    std::string valor = "antes";
    const bool confirmado = chama(teclado, valor);
    int status = 0;
    waitpid(xdotool, &status, 0);
    if (confirmado || valor != "0")
        return falha("the keypad did not close on Esc: confirmado=" + std::to_string(confirmado) +
                     " valor=" + valor);
    const std::string depois = std::setlocale(LC_ALL, nullptr);
    if (depois != antes)
        return falha("the C locale was \"" + antes + "\" and is now \"" + depois + "\"");
    const double v = std::strtod("1.5", nullptr);
    if (v != 1.5)
        return falha("\"1.5\" reads as " + std::to_string(v));
    return 0;
}

int thread(TTecladoNumerico teclado) {
    std::atomic<bool> voltou = false;
    bool confirmado = true;
    std::string valor = "antes";
    std::thread t([&] {
        confirmado = chama(teclado, valor);
        voltou = true;
    });
    for (int i = 0; i < 500 && !voltou; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!voltou) {
        std::fprintf(stderr, "hospedeiro_sem_qt: the call from another thread did not return\n");
        std::_Exit(1);
    }
    t.join();
    if (confirmado || valor != "antes")
        return falha("the call from another thread was not refused: confirmado=" +
                     std::to_string(confirmado) + " valor=" + valor);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "locale") != 0 && std::strcmp(argv[2], "thread") != 0)) {
        std::fprintf(stderr, "usage: hospedeiro_sem_qt MODULE locale|thread\n");
        return 2;
    }
    void* modulo = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
        std::fprintf(stderr, "hospedeiro_sem_qt: cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto teclado = reinterpret_cast<TTecladoNumerico>(dlsym(modulo, "TecladoNumerico"));
    if (!teclado) {
        std::fprintf(stderr, "hospedeiro_sem_qt: %s exports no TecladoNumerico\n", argv[1]);
        return 2;
    }
    return std::strcmp(argv[2], "locale") == 0 ? locale(teclado) : thread(teclado);
}
