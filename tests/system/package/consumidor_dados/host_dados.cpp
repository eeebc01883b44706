// A point-of-sale host in C++ with Qt 6: it links the installed module and
// asks its data module for a branch's open comandas and a card's comanda.
//
//   host_dados BRANCH CARD
//
// Prints "comandas=N" (the rows of the packet) or "erro=TEXT", then
// "cartao=[TEXT]". Before a keypad has made the data module both answer
// with the text that says so.

#include "Pkg_Vmk00461Dados.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: host_dados BRANCH CARD\n");
        return 2;
    }
    try {
        const zel::OleVariant comandas = Srv_Vmk00461::getConsComan(QString::fromUtf8(argv[1]));
        if (comandas.isPacket())
            std::printf("comandas=%zu\n", comandas.AsPacket().rowCount());
        else
            std::printf("erro=%s\n", comandas.AsString().c_str());
        const zel::OleVariant cartao = Srv_Vmk00461::getComandaMifare(QString::fromUtf8(argv[2]));
        std::printf("cartao=[%s]\n", cartao.isText() ? cartao.AsString().c_str() : "?");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_dados: %s\n", e.what());
        return 1;
    }
    return 0;
}
