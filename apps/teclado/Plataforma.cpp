#include "apps/teclado/Plataforma.h"

#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace teclado {
namespace {

bool definida(const char* variavel) {
    const char* v = std::getenv(variavel);
    return v && *v;
}

// Opens and closes a connection to the X server as Qt's xcb platform would.
// libxcb is looked up at run time so that this program does not depend on
// it; without it the check is left to Qt.
void verificaX11(const char* display) {
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto conecta = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto temErro = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto desconecta = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    int erro = 0;
    if (conecta && temErro && desconecta) {
        void* c = conecta(display, nullptr);
        erro = temErro(c);
        desconecta(c);
    }
    dlclose(xcb);
    if (erro)
        throw zel::Exception(zel::utf8ToWin1252(
            std::string("cannot open the X display \"") + display
            + "\" that DISPLAY names (xcb error " + std::to_string(erro)
            + "); unset DISPLAY to run on Qt's offscreen platform"));
}

} // namespace

void preparaPlataforma() {
    if (definida("QT_QPA_PLATFORM") || definida("WAYLAND_DISPLAY"))
        return;
    if (!definida("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    verificaX11(std::getenv("DISPLAY"));
}

} // namespace teclado
