// pcsc_leitores: what the test set-up asks of pcscd, straight through
// libpcsclite.
//
//   pcsc_leitores                  the readers, one a line
//   pcsc_leitores --servico        exit 0 when a pcscd answers, 3 when none
//   pcsc_leitores --espera TEXTO [--segundos N]
//                                  waits (10 s by default) until a reader
//                                  whose name holds TEXTO is listed
//
// Exit 0 on success, 1 when the wait ran out, 2 on a bad argument, 3 when no
// pcscd answers, 4 on any other pcsc-lite error (named on stderr).

#include <winscard.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kEsgotado = 1;
constexpr int kUso = 2;
constexpr int kSemServico = 3;
constexpr int kErro = 4;

bool semServico(LONG rv) { return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED; }

int falha(const char* chamada, LONG rv, bool avisa = true) {
    if (avisa)
        std::fprintf(stderr, "pcsc_leitores: %s: %s (0x%08lX)\n", chamada, pcsc_stringify_error(rv),
                 static_cast<unsigned long>(rv) & 0xFFFFFFFFul);
    return semServico(rv) ? kSemServico : kErro;
}

// The readers; an empty list when there are none. Returns the exit code.
// Quiet about a missing daemon when told to be (waiting for it to start).
int leitores(std::vector<std::string>* nomes, bool avisa = true) {
    nomes->clear();
    SCARDCONTEXT contexto = 0;
    LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &contexto);
    if (rv != SCARD_S_SUCCESS)
        return falha("SCardEstablishContext", rv, avisa || !semServico(rv));
    DWORD tamanho = 0;
    rv = SCardListReaders(contexto, nullptr, nullptr, &tamanho);
    std::vector<char> lista(tamanho + 1, '\0');
    if (rv == SCARD_S_SUCCESS)
        rv = SCardListReaders(contexto, nullptr, lista.data(), &tamanho);
    const LONG liberou = SCardReleaseContext(contexto);
    if (rv == SCARD_E_NO_READERS_AVAILABLE)
        return 0;
    if (rv != SCARD_S_SUCCESS)
        return falha("SCardListReaders", rv, avisa || !semServico(rv));
    if (liberou != SCARD_S_SUCCESS)
        return falha("SCardReleaseContext", liberou);
    for (const char* p = lista.data(); p < lista.data() + tamanho && *p;) {
        nomes->emplace_back(p);
        p += nomes->back().size() + 1;
    }
    return 0;
}

int uso(const char* porque) {
    std::fprintf(stderr,
                 "pcsc_leitores: %s\nusage: pcsc_leitores [--servico | --espera TEXT [--segundos N]]\n",
                 porque);
    return kUso;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::vector<std::string> nomes;

    if (args.empty()) {
        const int r = leitores(&nomes);
        for (const auto& nome : nomes)
            std::printf("%s\n", nome.c_str());
        return r;
    }

    if (args.size() == 1 && args[0] == "--servico") {
        SCARDCONTEXT contexto = 0;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &contexto);
        if (rv != SCARD_S_SUCCESS)
            return falha("SCardEstablishContext", rv);
        const LONG liberou = SCardReleaseContext(contexto);
        return liberou == SCARD_S_SUCCESS ? 0 : falha("SCardReleaseContext", liberou);
    }

    if ((args.size() == 2 || args.size() == 4) && args[0] == "--espera") {
        const std::string_view texto = args[1];
        long segundos = 10;
        if (args.size() == 4) {
            const auto [fim, erro] =
                std::from_chars(args[3].data(), args[3].data() + args[3].size(), segundos);
            if (args[2] != "--segundos" || erro != std::errc() ||
                fim != args[3].data() + args[3].size() || segundos < 0)
                return uso("--segundos wants a number of seconds");
        }
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
        int ultimo = 0;
        do {
            ultimo = leitores(&nomes, false);
            if (ultimo == kErro)
                return ultimo;
            for (const auto& nome : nomes) {
                if (nome.find(texto) != std::string::npos) {
                    std::printf("%s\n", nome.c_str());
                    return 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < limite);
        std::fprintf(stderr, "pcsc_leitores: no reader holding '%.*s' after %ld s%s\n",
                     static_cast<int>(texto.size()), texto.data(), segundos,
                     ultimo == kSemServico ? " (no pcscd answers)" : "");
        return kEsgotado;
    }

    return uso("unknown arguments");
}
