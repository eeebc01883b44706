// cartao_virtual: lays a virtual contactless card on vpcd's reader (see
// CartaoVirtual.h for the protocol) until --segundos have passed or it gets
// SIGTERM, SIGINT or SIGHUP; then takes it away and exits 0.
//
//   cartao_virtual --uid 04A1B2C3D4E5F6 [--porta 35963]
//                  [--resposta HEX | --vazia | --lixo | --muda]
//                  [--atraso-ms N] [--segundos N] [--uma-vez] [--sem-energia]
//
// GET DATA (FF CA 00 00 00) is answered with the identifier and 90 00, or
// with the answer given (--resposta), nothing (--vazia) or garbage (--lixo);
// any other APDU with 6D 00; --muda never answers (the command is held until
// the card is taken away). --atraso-ms waits before each answer.
// --sem-energia: answers commands without being powered on first (by
// default it refuses them, as a real card does; see CartaoVirtual.h).
// --uma-vez: once the reader drops the card, it stays away (by default it
// comes back, as after a pcscd restart). Exit 2 on a bad argument.

#include "cartao/CartaoVirtual.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using zel::teste::CartaoVirtual;

const char kUso[] =
    "usage: cartao_virtual --uid HEX [--porta N] [--resposta HEX | --vazia | --lixo | --muda]\n"
    "                      [--atraso-ms N] [--segundos N] [--uma-vez] [--sem-energia]\n";

struct ErroUso : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long numero(std::string_view opcao, std::string_view texto, long minimo, long maximo) {
    long valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (erro != std::errc() || fim != texto.data() + texto.size() || valor < minimo ||
        valor > maximo)
        throw ErroUso(std::string(opcao) + ": not a number from " + std::to_string(minimo) +
                      " to " + std::to_string(maximo) + ": '" + std::string(texto) + "'");
    return valor;
}

std::string hex(std::string_view opcao, std::string_view texto) {
    try {
        return CartaoVirtual::DeHex(texto);
    } catch (const std::invalid_argument& e) {
        throw ErroUso(std::string(opcao) + ": " + e.what() + " in '" + std::string(texto) + "'");
    }
}

struct Argumentos {
    CartaoVirtual::Opcoes opcoes;
    std::optional<long> segundos;
};

Argumentos le(int argc, char** argv) {
    Argumentos args;
    bool temUid = false;
    int respostas = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view opcao = argv[i];
        const auto valor = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw ErroUso(std::string(opcao) + ": a value is missing");
            return argv[++i];
        };
        if (opcao == "--uid") {
            args.opcoes.uid = hex(opcao, valor());
            if (args.opcoes.uid.empty())
                throw ErroUso("--uid: the identifier is empty");
            temUid = true;
        } else if (opcao == "--porta") {
            args.opcoes.porta = static_cast<std::uint16_t>(numero(opcao, valor(), 1, 65535));
        } else if (opcao == "--resposta") {
            args.opcoes.resposta = CartaoVirtual::Resposta::Dada;
            args.opcoes.dada = hex(opcao, valor());
            ++respostas;
        } else if (opcao == "--vazia") {
            args.opcoes.resposta = CartaoVirtual::Resposta::Vazia;
            ++respostas;
        } else if (opcao == "--lixo") {
            args.opcoes.resposta = CartaoVirtual::Resposta::Lixo;
            ++respostas;
        } else if (opcao == "--muda") {
            args.opcoes.resposta = CartaoVirtual::Resposta::Nenhuma;
            ++respostas;
        } else if (opcao == "--sem-energia") {
            args.opcoes.exigeEnergia = false;
        } else if (opcao == "--atraso-ms") {
            args.opcoes.atraso = std::chrono::milliseconds(numero(opcao, valor(), 0, 600000));
        } else if (opcao == "--segundos") {
            args.segundos = numero(opcao, valor(), 0, 86400);
        } else if (opcao == "--uma-vez") {
            args.opcoes.volta = false;
        } else if (opcao == "--help" || opcao == "-h") {
            std::fputs(kUso, stdout);
            std::exit(0);
        } else {
            throw ErroUso("unknown option '" + std::string(opcao) + "'");
        }
    }
    if (respostas > 1)
        throw ErroUso("--resposta, --vazia, --lixo and --muda exclude one another");
    if (!temUid && args.opcoes.resposta == CartaoVirtual::Resposta::Identificador)
        throw ErroUso("--uid is missing");
    return args;
}

} // namespace

int main(int argc, char** argv) {
    Argumentos args;
    try {
        args = le(argc, argv);
    } catch (const ErroUso& e) {
        std::fprintf(stderr, "cartao_virtual: %s\n%s", e.what(), kUso);
        return 2;
    }

    // Blocked before the card's thread starts, so that only sigtimedwait
    // below takes them.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &sinais, nullptr) != 0) {
        std::fprintf(stderr, "cartao_virtual: cannot block the stop signals\n");
        return 1;
    }

    try {
        CartaoVirtual cartao(args.opcoes);
        cartao.Coloca();
        if (args.segundos) {
            timespec limite{static_cast<std::time_t>(*args.segundos), 0};
            while (sigtimedwait(&sinais, nullptr, &limite) < 0 && errno == EINTR) {
            }
        } else {
            int sinal = 0;
            sigwait(&sinais, &sinal);
        }
        cartao.Retira();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cartao_virtual: %s\n", e.what());
        return 1;
    }
    return 0;
}
