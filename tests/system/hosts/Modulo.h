#pragma once
// The keypad module as a host sees it: the installed library that
// ZEL_MODULO_INSTALADO names (under the prefix ZEL_PREFIXO), loaded with
// dlopen, its entry and the globals a
// host may read, found by their exported names. Nothing of the module is
// linked into the host.

#include "Pkg_Vmk00461.h"
#include "host/wbn/Rotinas.h"

#include <string>

struct ModuloInstalado {
    TTecladoNumerico teclado = nullptr;
    void** frmTecladoGenerico = nullptr;
    bool* boMifare = nullptr;
    void** cartaoMifare = nullptr;
    Pkg_Wbn00738::TRelFiscais* RelFiscais = nullptr;
    // TPCSCConnector::IsReaderOpen, called on the component's address.
    bool (*leitorAberto)(const void* componente) = nullptr;
    std::string erro; // why it could not be loaded; empty when it was
};

// Loads the module once for the process.
const ModuloInstalado& moduloInstalado();

// The installed program named (zelparam, zeldb) under the prefix.
std::string programaInstalado(const std::string& nome);
