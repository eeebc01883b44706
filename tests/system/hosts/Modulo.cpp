/*
 * Loads the installed keypad module and binds its entry and globals by exported name, so a test
 * reaches it as a host would. carrega checks the prefix, then the module's file, then opens it and
 * looks up the symbols. Whatever stops it is told in erro, with the pointers not found left null,
 * so erro is to be read before a pointer is used.
 */
#include "Modulo.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string prefixo() {
    const char* p = std::getenv("ZEL_PREFIXO");
    return p ? p : "";
}

// The installed module's file, as the build installed it.
std::string arquivoDoModulo() {
    const char* m = std::getenv("ZEL_MODULO_INSTALADO");
    return m && std::filesystem::exists(m) ? m : "";
}

template <class T>
T simbolo(void* h, const char* nome, std::string& erro) {
    void* s = dlsym(h, nome);
    // Only the first missing name is kept; later lookups still run but leave erro as it is.
    if (!s && erro.empty())
        erro = std::string("the installed module exports no ") + nome;
    return reinterpret_cast<T>(s);
}

ModuloInstalado carrega() {
    ModuloInstalado m;
    if (prefixo().empty()) {
        m.erro = "ZEL_PREFIXO does not name the install prefix";
        return m;
    }
    const std::string arquivo = arquivoDoModulo();
    if (arquivo.empty()) {
        m.erro = "ZEL_MODULO_INSTALADO names no installed module under " + prefixo();
        return m;
    }
    // The handle is never closed, so the pointers taken from it hold until the process ends.
    void* h = dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        m.erro = std::string("cannot load ") + arquivo + ": " + dlerror();
        return m;
    }
    // The sibling package's symbols are found through the module's own
    // dependencies, whatever their file is called.
    m.teclado = simbolo<TTecladoNumerico>(h, "TecladoNumerico", m.erro);
    m.frmTecladoGenerico = simbolo<void**>(h, "_ZN12Cli_Vmk0046118frmTecladoGenericoE", m.erro);
    m.boMifare = simbolo<bool*>(h, "_ZN12Cli_Vmk004618boMifareE", m.erro);
    m.cartaoMifare = simbolo<void**>(h, "_ZN12Cli_Vmk0046112cartaoMifareE", m.erro);
    m.RelFiscais = simbolo<Pkg_Wbn00738::TRelFiscais*>(h, "_ZN12Pkg_Wbn0073810RelFiscaisE", m.erro);
    m.leitorAberto = simbolo<bool (*)(const void*)>(
        h, "_ZNK12Pkg_Wbn0073814TPCSCConnector12IsReaderOpenEv", m.erro);
    return m;
}

} // namespace

const ModuloInstalado& moduloInstalado() {
    // A failed load is kept too: later calls return the same erro without trying again.
    static const ModuloInstalado m = carrega();
    return m;
}

std::string programaInstalado(const std::string& nome) {
    return (std::filesystem::path(prefixo()) / "bin" / nome).string();
}
