/*
 * Drives one keypad dialog from a text script. SetUp points the station folder at a temporary
 * directory and swaps the sibling package's two dialog hooks for lambdas that record into the
 * fixture; abre then builds the dialog, and digita turns each character or braced group into a key
 * event or a click. After each of them esperaConsulta runs the event loop until the database call
 * it may have started has ended. The hooks and frmTecladoGenerico are shared by the whole process,
 * so TearDown puts them back once the dialog is gone.
 */
#include "TecladoTeste.h"

#include "ParametrosTeste.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>

using namespace Cli_Vmk00461;

void TecladoTeste::SetUp() {
    ASSERT_TRUE(pasta_.isValid());
    qputenv("ZEL_DIR_ESTACAO", pasta_.path().toLocal8Bit());
    boMifare = false;
    // Kept for TearDown: the lambdas below capture this fixture and would be left pointing at a
    // destroyed object.
    alfaAnterior_ = Pkg_Wbn00738::TecladoAlfaNumerico;
    fiscaisAnterior_ = Pkg_Wbn00738::RelFiscais;
    Pkg_Wbn00738::TecladoAlfaNumerico = [this](const std::string& texto, bool mascarado, int,
                                               int) {
        textosAlfa_.push_back(texto);
        mascarasAlfa_.push_back(mascarado);
        // Read when the keyboard is opened, so a test may set respostaAlfa_ at any time before the
        // key that opens it.
        return respostaAlfa_;
    };
    Pkg_Wbn00738::RelFiscais = [this] { ++chamadasRelFiscais_; };
}

void TecladoTeste::TearDown() {
    // Keys scheduled for a call that did not open must not reach the next test.
    QCoreApplication::processEvents();
    dlg_.reset();
    frmTecladoGenerico = nullptr;
    Pkg_Wbn00738::TecladoAlfaNumerico = alfaAnterior_;
    Pkg_Wbn00738::RelFiscais = fiscaisAnterior_;
    qunsetenv("ZEL_DIR_ESTACAO");
}

TfrmTecladoGenerico& TecladoTeste::abre(const Abertura& a) {
    // A second call replaces the first dialog: the new one is built before the old one is
    // destroyed.
    dlg_ = std::make_unique<TfrmTecladoGenerico>();
    frmTecladoGenerico = dlg_.get();
    dlg_->InicializaForm(a.cabecalho, a.titulo, a.msgVazio, a.tamanho, a.ponto, a.virgula,
                         a.mascarado, a.info, false);
    dlg_->show();
    return *dlg_;
}

namespace {

// An unknown name marks the test as failed but lets the script go on with Key_unknown.
Qt::Key teclaDoNome(const std::string& nome) {
    static const std::map<std::string, Qt::Key> kNomes = {
        {"ENTER", Qt::Key_Return}, {"ESC", Qt::Key_Escape}, {"BS", Qt::Key_Backspace},
        {"F1", Qt::Key_F1},        {"F4", Qt::Key_F4},      {"TAB", Qt::Key_Tab},
    };
    if (auto it = kNomes.find(nome); it != kNomes.end())
        return it->second;
    if (nome.size() == 1 && nome[0] >= 'A' && nome[0] <= 'Z')
        return Qt::Key(Qt::Key_A + (nome[0] - 'A'));
    ADD_FAILURE() << "unknown key {" << nome << "}";
    return Qt::Key_unknown;
}

} // namespace

void TecladoTeste::digita(const std::string& roteiro) {
    for (std::size_t i = 0; i < roteiro.size(); ++i) {
        if (roteiro[i] != '{') {
            const char c = roteiro[i];
            // Through uchar, so that a byte above 0x7F keeps its Latin-1 code: \xFA becomes U+00FA
            // instead of a sign-extended value.
            const QString texto = QString(QChar(uchar(c)));
            Qt::Key k = Qt::Key_unknown;
            // Both cases of a letter give the same key and no Shift; only the text tells them
            // apart. Characters not listed travel as text with Key_unknown.
            if (c >= '0' && c <= '9')
                k = Qt::Key(Qt::Key_0 + (c - '0'));
            else if (c >= 'a' && c <= 'z')
                k = Qt::Key(Qt::Key_A + (c - 'a'));
            else if (c >= 'A' && c <= 'Z')
                k = Qt::Key(Qt::Key_A + (c - 'A'));
            else if (c == ',')
                k = Qt::Key_Comma;
            else if (c == '.')
                k = Qt::Key_Period;
            else if (c == '-')
                k = Qt::Key_Minus;
            else if (c == ' ')
                k = Qt::Key_Space;
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, texto);
            QCoreApplication::sendEvent(dlg_.get(), &press);
            esperaConsulta();
            continue;
        }
        const auto fim = roteiro.find('}', i);
        ASSERT_NE(fim, std::string::npos) << roteiro;
        std::string nome = roteiro.substr(i + 1, fim - i - 1);
        // The loop's own ++i then steps past the brace: in "{F4}7" i goes from 0 to 3, and the
        // next turn reads the 7.
        i = fim;
        if (nome.rfind("CLICK:", 0) == 0) {
            auto* b = dlg_->findChild<QAbstractButton*>(QString::fromStdString(nome.substr(6)));
            ASSERT_NE(b, nullptr) << nome;
            QTest::mouseClick(b, Qt::LeftButton);
            esperaConsulta();
            continue;
        }
        Qt::KeyboardModifiers mods;
        // Takes modifiers off the left until no '+' remains: "SHIFT+ALT+T" sets two and leaves
        // "T". An unknown one is erased too, so the loop still ends.
        for (std::size_t mais; (mais = nome.find('+')) != std::string::npos;) {
            const std::string m = nome.substr(0, mais);
            if (m == "SHIFT") mods |= Qt::ShiftModifier;
            else if (m == "ALT") mods |= Qt::AltModifier;
            else if (m == "CTRL") mods |= Qt::ControlModifier;
            else ADD_FAILURE() << "unknown modifier " << m;
            nome.erase(0, mais + 1);
        }
        QTest::keyClick(dlg_.get(), teclaDoNome(nome), mods);
        esperaConsulta();
    }
}

void TecladoTeste::esperaConsulta() {
    if (!esperaConsultas_)
        return;
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop, which lets the result reach the dialog; the 20 seconds turn a
    // stuck call into a failure instead of a hang.
    while (dlg_ && privado(*dlg_).consultando() && t.elapsed() < 20000)
        QTest::qWait(2);
    ASSERT_FALSE(dlg_ && privado(*dlg_).consultando()) << "the database call did not end";
}

void TecladoTeste::gravaParametros(const std::map<std::string, std::string>& dados) {
    gravaParametrosTeste(pastaEstacao() + "/PARAMETROSZEL.CDS", dados);
}
