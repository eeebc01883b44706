#include "client/AplicacaoQt.h"

#include "host/dll/Trad.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Cli_Vmk00461 {
namespace {

// Whether a program accepts connections on the Unix socket at caminho
// (abstrato: in the abstract namespace, as X servers also listen).
bool socketResponde(const std::string& caminho, bool abstrato) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    const std::size_t desloc = abstrato ? 1 : 0;
    if (caminho.size() + desloc >= sizeof(end.sun_path)) {
        ::close(fd);
        return false;
    }
    caminho.copy(end.sun_path + desloc, caminho.size());
    const auto tam = socklen_t(offsetof(sockaddr_un, sun_path) + desloc + caminho.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&end), tam) == 0;
    ::close(fd);
    return ok;
}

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
    return socketResponde(caminho, true) || socketResponde(caminho, false);
}

// The compositor's socket, as libwayland-client finds it; empty when the
// environment names none. A socket handed down (WAYLAND_SOCKET) is the
// plugin's to check.
std::string socketWayland(bool& herdado) {
    herdado = std::getenv("WAYLAND_SOCKET") != nullptr;
    const char* nome = std::getenv("WAYLAND_DISPLAY");
    const std::string display = nome && *nome ? nome : "wayland-0";
    if (display.front() == '/')
        return display;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir && *dir ? std::string(dir) + "/" + display : std::string();
}

// Follows the order of the checks here: the explicit variable, then a Wayland session, then X.
// Only the first platform of a list counts and its options are cut off: "linuxfb:fb=/dev/fb1"
// gives "linuxfb".
std::string plataformaPedida() {
    if (const char* p = std::getenv("QT_QPA_PLATFORM"); p && *p) {
        std::string s = p;
        return s.substr(0, s.find_first_of(":;"));
    }
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
        return "wayland";
    return "xcb";
}

// The value of one option of the platform's ("linuxfb:fb=/dev/fb1:size=...").
std::string opcaoDaPlataforma(const std::string& chave) {
    const char* p = std::getenv("QT_QPA_PLATFORM");
    if (!p)
        return {};
    const std::string s = p;
    // Tests the text after each colon for "key=". In "linuxfb:fb=/dev/fb1:size=800x600" the key fb
    // matches at 8, and the value runs from 11 up to the colon at 19. For the last option there is
    // no further colon, and substr stops at the end of the string.
    for (std::size_t i = s.find(':'); i != std::string::npos; i = s.find(':', i)) {
        ++i;
        if (s.compare(i, chave.size() + 1, chave + "=") == 0)
            return s.substr(i + chave.size() + 1, s.find(':', i) - i - chave.size() - 1);
    }
    return {};
}

// With the error code, a missing /dev/dri gives an empty walk instead of an exception. Only names
// that start with "card" count; a render node such as renderD128 does not.
bool existeDri() {
    std::error_code erro;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", erro))
        if (e.path().filename().string().rfind("card", 0) == 0)
            return true;
    return false;
}

// The framebuffer platforms end the process when their device cannot be
// opened: look for it first.
void verificaDispositivo(const std::string& nome) {
    if (nome == "linuxfb") {
        if (const char* drm = std::getenv("QT_QPA_FB_DRM"); drm && *drm) {
            if (!existeDri())
                throw zel::Exception(dll::TextoTraduzido(
                    "TfrmTecladoGenerico", "Não foi possível mostrar o teclado: a plataforma de vídeo "
                                           "\"linuxfb\" não encontra dispositivo DRM (/dev/dri/card*)"));
            return;
        }
        std::string fb = opcaoDaPlataforma("fb");
        if (fb.empty())
            fb = "/dev/fb0";
        if (::access(fb.c_str(), R_OK | W_OK) != 0) {
            const int erro = errno;
            throw zel::Exception(dll::Formata(
                dll::TextoTraduzido("TfrmTecladoGenerico", "Não foi possível mostrar o teclado: a plataforma de "
                                                           "vídeo \"linuxfb\" não abre o framebuffer %1: %2"),
                {zel::pathForMessage(fb), zel::systemErrorText(erro)}));
        }
    } else if (nome == "eglfs") {
        // Only the KMS backend, the one of a plain build, is known here.
        const char* integracao = std::getenv("QT_QPA_EGLFS_INTEGRATION");
        if (integracao && *integracao && std::strncmp(integracao, "eglfs_kms", 9) != 0)
            return;
        std::string dispositivo;
        if (const char* config = std::getenv("QT_QPA_EGLFS_KMS_CONFIG"); config && *config) {
            // A configuration that cannot be read is the platform's to
            // report; a FIFO or device there must not hold the call.
            try {
                const std::string json = zel::readWholeFile(config, 1024 * 1024);
                dispositivo = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                  .object()
                                  .value(QLatin1String("device"))
                                  .toString()
                                  .toStdString();
            } catch (const zel::EFileError&) {
            }
        }
        if (dispositivo.empty() ? !existeDri() : ::access(dispositivo.c_str(), R_OK | W_OK) != 0)
            throw zel::Exception(dll::Formata(
                dll::TextoTraduzido("TfrmTecladoGenerico", "Não foi possível mostrar o teclado: a plataforma de "
                                                           "vídeo \"eglfs\" não encontra dispositivo DRM (%1)"),
                {dispositivo.empty() ? std::string("/dev/dri/card*") : zel::pathForMessage(dispositivo)}));
    } else if (nome == "vkkhrdisplay") {
        throw zel::Exception(dll::TextoTraduzido(
            "TfrmTecladoGenerico", "Não foi possível mostrar o teclado: a plataforma de vídeo "
                                   "\"vkkhrdisplay\" mostra só janelas Vulkan, não diálogos"));
    }
}

void verificaPlataforma() {
    const std::string nome = plataformaPedida();
    const std::filesystem::path plugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    // "wayland" is the key of the generic Wayland plugin, not a file name.
    const std::string arquivo = nome == "wayland" ? "libqwayland-generic.so" : "libq" + nome + ".so";
    if (!std::filesystem::exists(plugins / "platforms" / arquivo))
        throw zel::Exception(dll::Formata(
            dll::TextoTraduzido("TfrmTecladoGenerico",
                                "Não foi possível mostrar o teclado: a plataforma de vídeo \"%1\" não está instalada"),
            {zel::pathForMessage(nome)}));
    verificaDispositivo(nome);
    if (nome.rfind("wayland", 0) == 0) {
        bool herdado = false;
        const std::string socket = socketWayland(herdado);
        if (!herdado && (socket.empty() || !socketResponde(socket, false)))
            throw zel::Exception(dll::Formata(
                dll::TextoTraduzido("TfrmTecladoGenerico",
                                    "Não foi possível mostrar o teclado: nenhum compositor Wayland responde em %1"),
                {socket.empty() ? std::string("XDG_RUNTIME_DIR") : zel::pathForMessage(socket)}));
    }
    if (nome == "xcb") {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            throw zel::Exception(dll::TextoTraduzido(
                "TfrmTecladoGenerico", "Não foi possível mostrar o teclado: não há tela (DISPLAY não está definido)"));
        if (!servidorXResponde(d))
            throw zel::Exception(dll::Formata(
                dll::TextoTraduzido("TfrmTecladoGenerico", "Não foi possível mostrar o teclado: a tela %1 não responde"),
                {zel::pathForMessage(d)}));
    }
}

} // namespace

// Null means the call may go on. With an application, its own thread decides, whichever that is;
// without one, the main thread does, which on Linux is the one whose thread id equals the process
// id.
const char* recusaThread() {
    if (auto* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread()
                   ? nullptr
                   : "called from a thread that is not the host's GUI thread";
    return ::gettid() == ::getpid()
               ? nullptr
               : "called from a thread other than the process's main one, and no Qt "
                 "application runs yet";
}

void garanteAplicacao() {
    if (auto* app = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(app))
            throw zel::Exception(dll::TextoTraduzido(
                "TfrmTecladoGenerico", "Não foi possível mostrar o teclado: o programa roda uma aplicação Qt sem widgets"));
        // Qt's Wayland input method asks a seat's text input of a focused
        // text field, and crashes where the compositor offers no seat: only
        // the host can choose another before it makes its application.
        static bool avisado = false;
        if (!avisado && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
            && !std::getenv("QT_IM_MODULE")) {
            avisado = true;
            std::fprintf(stderr, "keypad: the host runs on Wayland without QT_IM_MODULE; a host on a "
                                 "compositor without a seat must set QT_IM_MODULE=compose before it "
                                 "makes its application, or a focused text field crashes Qt\n");
        }
        return;
    }
    // Made once, and kept for the process: a host that is not a Qt program
    // calls again later. A platform that cannot be had leaves it unmade, and
    // the next call tries again.
    static std::once_flag feita;
    std::call_once(feita, [] {
        verificaPlataforma();
        static int argc = 1;
        static char nome[] = "Pkg_Vmk00461";
        static char* argv[] = {nome, nullptr};
        // Qt sets the C locale from the environment: a host that is not a
        // Qt program keeps its own, every category of it.
        const char* local = std::setlocale(LC_ALL, nullptr);
        const std::string localDoHost = local ? local : "";
        // See above: the compose input method needs no seat.
        if (plataformaPedida().rfind("wayland", 0) == 0)
            ::setenv("QT_IM_MODULE", "compose", 0);
        new QApplication(argc, argv);
        if (!localDoHost.empty())
            std::setlocale(LC_ALL, localDoHost.c_str());
    });
}

} // namespace Cli_Vmk00461
