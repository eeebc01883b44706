#pragma once
// How one keypad takes, checks and hands back its value: decided once at
// set-up from the caller's arguments and the station's reader type, then
// read by every handler. No handler compares the caller's texts, or a
// label's, again.

#include <string>

namespace Cli_Vmk00461 {

// The caller's arguments 2 to 9 of the entry function, as passed.
struct ArgumentosTeclado {
    std::string cabecalho;
    std::string titulo;
    std::string msgVazio;
    int tamanho = 0;
    bool ponto = false;
    bool virgula = false;
    bool mascarado = false;
    std::string info;
};

struct ModoTeclado {
    // How keys change the value: masked wins over telephone.
    enum class Teclas { Simples, Mascarado, Telefone };
    Teclas teclas = Teclas::Simples;

    std::string cabecalho;       // the header without its first "-quvo-"
    bool mascarado = false;      // masking in force, as confirm tests it (off for NSU)
    bool telefone = false;       // the header is "Telefone do Consumidor"
    bool celular = false;        // the header carried "-quvo-": a mobile number
    bool devolveOculto = false;  // the call hands back the hidden value
    bool nsu = false;            // the header is "Código NSU"
    bool comanda = false;        // the prompt is "Informe a comanda"
    bool pesquisa = false;       // the prompt is the message table's comanda text
    bool cartao = false;         // the comanda prompt on a PC/SC reader (type 7 or 9)
    bool mfe = false;            // "MFe": a value is demanded, cancel refused
    bool semChecagem = false;    // "X": no empty and no number check
    bool ponto = false;          // the point key works
    bool virgula = false;        // the comma key works
    bool pontoVisivel = true;    // the point key shown (under the keyboard key)
    bool tecladoHabilitado = true; // the keyboard key enabled (Alt+T works anyway)

    // Whether typed characters other than digits count at all.
    bool separadores() const { return ponto || virgula; }

    // textoComanda: the message table's text for the comanda prompt;
    // tipoProx: the parameter file's reader type.
    static ModoTeclado decide(const ArgumentosTeclado& a, const std::string& textoComanda,
                              const std::string& tipoProx);
};

} // namespace Cli_Vmk00461
