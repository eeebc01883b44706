#pragma once
// The demo host's command line: the arguments of TecladoNumerico in the
// call's order, then what drives the run.

#include "apps/teclado/RoteiroTeclas.h"

#include <optional>
#include <string>
#include <vector>

namespace teclado {

struct Argumentos {
    // Windows-1252, as the module takes them; UTF-8 on the command line.
    std::string cabecalho;
    std::string titulo;
    std::string msgVazio;
    int tamanho = 10;
    bool ponto = false;
    bool virgula = false;
    bool mascarado = false;
    std::string info;
    bool reserva = false;

    std::string modulo;     // a file path, as given; empty: where it was installed
    std::vector<PassoRoteiro> teclas;
    std::string screenshot; // a file path, as given
    std::optional<int> tempoMs;
    bool avisaFoco = false; // a line on standard error when the keypad takes the keyboard
    bool ajuda = false;
    bool versao = false;

    // Texts that Windows-1252 cannot hold whole, one line each, for the
    // operator's information; they are passed with "?" in their place.
    std::vector<std::string> avisos;
};

// Throws zel::Exception (Windows-1252 text) for an unknown option, a missing
// or malformed value, or a broken key script.
Argumentos leArgumentos(int argc, const char* const* argv);

// The usage text, UTF-8.
std::string textoUso();

} // namespace teclado
