#include "client/AplicacaoQt.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QLibraryInfo>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Cli_Vmk00461 {
namespace {

// Whether an X server answers on the display named (":0", ":1.0").
bool servidorXResponde(const std::string& display) {
    if (display.empty())
        return false;
    const auto doisPontos = display.find(':');
    if (doisPontos == std::string::npos)
        return false;
    if (doisPontos > 0 && display.compare(0, doisPontos, "unix") != 0)
        return true; // a TCP display: leave the check to the platform plugin
    std::string numero;
    for (std::size_t i = doisPontos + 1; i < display.size() && display[i] != '.'; ++i)
        numero.push_back(display[i]);
    if (numero.empty())
        return false;
    const std::string caminho = "/tmp/.X11-unix/X" + numero;
    for (bool abstrato : {true, false}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un end{};
        end.sun_family = AF_UNIX;
        std::size_t desloc = abstrato ? 1 : 0;
        if (caminho.size() + desloc >= sizeof(end.sun_path)) {
            ::close(fd);
            return false;
        }
        caminho.copy(end.sun_path + desloc, caminho.size());
        const auto tam = socklen_t(offsetof(sockaddr_un, sun_path) + desloc + caminho.size());
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&end), tam) == 0;
        ::close(fd);
        if (ok)
            return true;
    }
    return false;
}

std::string plataformaPedida() {
    if (const char* p = std::getenv("QT_QPA_PLATFORM"); p && *p) {
        std::string s = p;
        return s.substr(0, s.find_first_of(":;"));
    }
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
        return "wayland";
    return "xcb";
}

void verificaPlataforma() {
    const std::string nome = plataformaPedida();
    const std::filesystem::path plugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    if (!std::filesystem::exists(plugins / "platforms" / ("libq" + nome + ".so")))
        throw zel::Exception("cannot show the keypad: the display platform \"" + nome +
                             "\" is not installed");
    if (nome == "xcb") {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            throw zel::Exception("cannot show the keypad: no display (DISPLAY is not set)");
        if (!servidorXResponde(d))
            throw zel::Exception(std::string("cannot show the keypad: the display ") + d +
                                 " does not answer");
    }
}

} // namespace

void garanteAplicacao() {
    if (auto* app = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(app))
            throw zel::Exception(
                "cannot show the keypad: the host runs a Qt application without widgets");
        return;
    }
    verificaPlataforma();
    // Kept for the process: a host that is not a Qt program calls again later.
    static int argc = 1;
    static char nome[] = "Pkg_Vmk00461";
    static char* argv[] = {nome, nullptr};
    new QApplication(argc, argv);
}

} // namespace Cli_Vmk00461
