#include "apps/teclado/Modulo.h"

#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"
#include "platform/os/Os.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

namespace teclado {
namespace {

// By its SONAME: the plain name comes with the development package only.
constexpr const char* kArquivo = ZEL_MODULO_SONAME;
// Cli_Vmk00461::boMifare as the compiler names it.
constexpr const char* kSimboloMifare = "_ZN12Cli_Vmk004618boMifareE";

// Paths and the loader's messages are UTF-8; exception texts are Windows-1252.
[[noreturn]] void falha(const std::string& utf8) {
    throw zel::Exception(zel::utf8ToWin1252(utf8));
}

std::string erroDl() {
    // Reading dlerror also clears it, so it is called once and its result kept; null means no
    // error is pending.
    const char* e = dlerror();
    return e ? e : "unknown error";
}

} // namespace

std::vector<std::string> Modulo::caminhosPadrao() {
    std::vector<std::string> r;
    const std::string programa = zel::ParamStr0();
    if (!programa.empty()) {
        const std::filesystem::path pasta = std::filesystem::path(zel::ExtractFileDir(programa));
        for (const char* lib : {ZEL_DIR_LIB, "lib/x86_64-linux-gnu", "lib"}) {
            // Folding ".." in the text lets equal places compare equal, so a ZEL_DIR_LIB of "lib"
            // is listed once. A program in /usr/bin then looks in /usr/lib.
            const std::string c = (pasta / ".." / lib / kArquivo).lexically_normal().string();
            if (std::find(r.begin(), r.end(), c) == r.end())
                r.push_back(c);
        }
        r.push_back((pasta / kArquivo).string());
    }
    r.push_back(ZEL_MODULO_BUILD);
    return r;
}

Modulo::Modulo(const std::string& caminho) : caminho_(caminho) {
    if (caminho_.empty()) {
        std::string tentados;
        for (const std::string& c : caminhosPadrao()) {
            // The first file that exists is final: if it fails to load, the later places are not
            // tried.
            if (zel::FileExists(c)) {
                caminho_ = c;
                break;
            }
            tentados += "\n  " + c;
        }
        if (caminho_.empty())
            falha("cannot find the module " + std::string(kArquivo)
                                 + "; give it with --modulo PATH. Looked in:" + tentados);
    }

    dlerror();
    // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of
    // the call.
    void* handle = dlopen(caminho_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        falha("cannot load the module " + caminho_ + ": " + erroDl());

    dlerror();
    tecladoNumerico_ = reinterpret_cast<TTecladoNumerico>(dlsym(handle, "TecladoNumerico"));
    if (!tecladoNumerico_)
        falha("cannot use the module " + caminho_
                             + ": it does not export TecladoNumerico (" + erroDl() + ")");
    dlerror();
    // The address is kept, not the value, so boMifare() reads what the flag holds after the call.
    boMifare_ = static_cast<const bool*>(dlsym(handle, kSimboloMifare));
    if (!boMifare_)
        falha("cannot use the module " + caminho_
                             + ": it does not export Cli_Vmk00461::boMifare (" + erroDl() + ")");
}

} // namespace teclado
