#pragma once
// The keypad module, loaded at run time as a point-of-sale host loads it:
// dlopen, then the entry function and the card flag looked up by name.

#include "include/Pkg_Vmk00461.h"

#include <string>
#include <vector>

namespace teclado {

class Modulo {
public:
    // Loads the file at caminho; empty: the first of caminhosPadrao() that
    // exists. Throws zel::Exception saying which file and why.
    explicit Modulo(const std::string& caminho);
    // Never unloaded: Qt keeps objects and threads of the module until the
    // process ends.
    ~Modulo() = default;
    Modulo(const Modulo&) = delete;
    Modulo& operator=(const Modulo&) = delete;

    const std::string& caminho() const { return caminho_; }
    TTecladoNumerico TecladoNumerico() const { return tecladoNumerico_; }
    bool boMifare() const { return *boMifare_; }

    // Where an installed module lies, relative to this program's folder,
    // then the build tree's module.
    static std::vector<std::string> caminhosPadrao();

private:
    std::string caminho_;
    TTecladoNumerico tecladoNumerico_ = nullptr;
    const bool* boMifare_ = nullptr;
};

} // namespace teclado
