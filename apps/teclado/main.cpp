// teclado: a demo host for the keypad module. It loads the module as a
// point-of-sale host does, calls TecladoNumerico once with the arguments of
// its command line, and prints what came back.

#include "apps/teclado/Argumentos.h"
#include "apps/teclado/Condutor.h"
#include "apps/teclado/Modulo.h"
#include "apps/teclado/Plataforma.h"

#include "host/dll/Janela.h"
#include "host/dll/Mensagem.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

constexpr int kConfirmado = 0;
constexpr int kNaoConfirmado = 1;
constexpr int kErroUso = 2;
constexpr int kTempoEsgotado = 3;

std::string utf8(const std::exception& e) {
    return zel::win1252ToUtf8(e.what());
}

// One line per message: a text with line breaks is joined with spaces.
// Without an application the module prints the message itself.
void registraMensagem(const dll::MensagemInfo& m) {
    if (!dll::PodeMostrarJanelas())
        return;
    std::string texto = zel::win1252ToUtf8(m.texto);
    for (char& c : texto)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::cerr << "mensagem: " << texto << std::endl;
}

// The keypad is modal and nothing may close it from outside, so a run that
// outlasts --tempo ends the process where it stands.
[[noreturn]] void tempoEsgotado(int ms) {
    std::cerr << "teclado: the keypad was still open after " << ms / 1000.0
              << " s (--tempo); giving up" << std::endl;
    std::fflush(stdout);
    std::_Exit(kTempoEsgotado);
}

// What the run does once the module has made the application.
struct Roteiro {
    std::vector<teclado::PassoRoteiro> teclas;
    QString screenshot;
    std::optional<int> tempoMs;
    bool avisaFoco = false;
};
Roteiro roteiro;

// A script typing real keys must know when they reach the keypad: a key
// typed before has nowhere to go, and one typed again after a slow answer
// would be one too many.
void avisaFoco() {
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* w) {
        static bool avisado = false;
        if (!w || avisado)
            return;
        avisado = true;
        std::cerr << "teclado: keyboard focus" << std::endl;
    });
}

// The module makes the application, as it does for a host that is not a
// Qt program, after checking that the platform asked for can start: made
// here first, Qt would end the process before the module could say why.
// The script starts as the application is made.
void aoCriarAplicacao() {
    auto* condutor = new teclado::Condutor(roteiro.teclas, roteiro.screenshot, qApp);
    condutor->inicia();
    if (roteiro.avisaFoco)
        avisaFoco();
    if (roteiro.tempoMs) {
        const int ms = *roteiro.tempoMs;
        QTimer::singleShot(ms, qApp, [ms] { tempoEsgotado(ms); });
    }
}

} // namespace

int main(int argc, char** argv) {
    teclado::Argumentos a;
    try {
        a = teclado::leArgumentos(argc, argv);
    } catch (const zel::Exception& e) {
        std::cerr << "teclado: " << utf8(e) << "\n\n" << teclado::textoUso();
        return kErroUso;
    }
    if (a.ajuda) {
        std::cout << teclado::textoUso();
        return 0;
    }
    if (a.versao) {
        std::cout << "teclado " << ZEL_VERSAO << "\n";
        return 0;
    }
    for (const std::string& aviso : a.avisos)
        std::cerr << "teclado: " << aviso << std::endl;

    try {
        teclado::preparaPlataforma();
    } catch (const zel::Exception& e) {
        std::cerr << "teclado: " << utf8(e) << std::endl;
        return kErroUso;
    }
    std::optional<teclado::Modulo> modulo;
    try {
        modulo.emplace(a.modulo);
    } catch (const zel::Exception& e) {
        std::cerr << "teclado: " << utf8(e) << std::endl;
        return kErroUso;
    }
    dll::DefineObservadorMensagem(registraMensagem);

    roteiro = {a.teclas, QFile::decodeName(a.screenshot.c_str()), a.tempoMs, a.avisaFoco};
    qAddPreRoutine(aoCriarAplicacao);

    std::string valor;
    bool confirmado = false;
    try {
        confirmado = modulo->TecladoNumerico()(valor, a.cabecalho, a.titulo, a.msgVazio,
                                               a.tamanho, a.ponto, a.virgula, a.mascarado,
                                               a.info, a.reserva);
    } catch (const std::exception& e) {
        // The module catches its own errors; one that escapes is a broken module.
        std::cerr << "teclado: TecladoNumerico failed: " << utf8(e) << std::endl;
        return kErroUso;
    } catch (...) {
        std::cerr << "teclado: TecladoNumerico failed with an unknown exception" << std::endl;
        return kErroUso;
    }
    dll::DefineObservadorMensagem({});

    std::cout << "confirmado=" << (confirmado ? 1 : 0) << '\n'
              << "valor=" << zel::win1252ToUtf8(valor) << '\n'
              << "mifare=" << (modulo->boMifare() ? 1 : 0) << std::endl;
    return confirmado ? kConfirmado : kNaoConfirmado;
}
