// The demo host's command line and key script: what a script types, and
// that a broken one is refused before anything is typed.

#include "apps/teclado/Argumentos.h"
#include "apps/teclado/RoteiroTeclas.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace teclado {
namespace {

using Tipo = PassoRoteiro::Tipo;

// The step's tipo, controle and ms keep the defaults of PassoRoteiro, so the key steps in the
// tables count on the default tipo being the one for a key.
PassoRoteiro tecla(int codigo, Qt::KeyboardModifiers m, const QString& texto, const char* origem) {
    PassoRoteiro p;
    p.tecla = codigo;
    p.modificadores = m;
    p.texto = texto;
    p.origem = QString::fromUtf8(origem);
    return p;
}

// The counterpart of tecla for steps that press no key: tecla, modificadores and texto stay at
// their defaults. With ms left out the step equals that of {WAIT:0} in its ms field.
PassoRoteiro outro(Tipo tipo, const char* origem, const char* controle = "", int ms = 0) {
    PassoRoteiro p;
    p.tipo = tipo;
    p.controle = QString::fromUtf8(controle);
    p.ms = ms;
    p.origem = QString::fromUtf8(origem);
    return p;
}

// QFlags clears itself on default construction, so this stands for no modifier held although it
// has no initializer.
const Qt::KeyboardModifiers kNada;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
const Qt::KeyboardModifiers kShiftAlt = Qt::ShiftModifier | Qt::AltModifier;

// One script and the steps it must give, in order. An empty script gives an empty list, not an
// error.
struct Caso {
    const char* roteiro;
    std::vector<PassoRoteiro> passos;
};

// Makes a mismatch readable. The text is shown as the code of its first UTF-16 unit, since many
// texts here are control characters: "\r" prints as 13, and a key without text, such as F1, prints
// as -1.
std::string descreve(const PassoRoteiro& p) {
    return "origem=" + p.origem.toStdString() + " tipo=" + std::to_string(int(p.tipo))
           + " tecla=0x" + QString::number(p.tecla, 16).toStdString()
           + " mod=0x" + QString::number(p.modificadores.toInt(), 16).toStdString()
           + " texto=" + QString::number(p.texto.isEmpty() ? -1 : p.texto.at(0).unicode()).toStdString()
           + " controle=" + p.controle.toStdString() + " ms=" + std::to_string(p.ms);
}

// Pins the less obvious rules: origem keeps the script's own spelling ("{esc}" stays lower case)
// while names match in either case. A bare A holds Shift, but {T} in braces is the plain key with
// text "t" unless SHIFT+ is written. Shift with Tab becomes Key_Backtab, and Ctrl turns T (0x54)
// into its control character 0x14. In {ALT++} the last plus is the key.
TEST(teclado_roteiro, steps_as_written) {
    const Caso casos[] = {
        {"", {}},
        {"1,5.-", {tecla(Qt::Key_1, kNada, "1", "1"), tecla(Qt::Key_Comma, kNada, ",", ","),
                   tecla(Qt::Key_5, kNada, "5", "5"), tecla(Qt::Key_Period, kNada, ".", "."),
                   tecla(Qt::Key_Minus, kNada, "-", "-")}},
        // Qt has no lower-case key codes; an upper-case letter holds Shift.
        {"aA ", {tecla(Qt::Key_A, kNada, "a", "a"), tecla(Qt::Key_A, kShift, "A", "A"),
                 tecla(Qt::Key_Space, kNada, " ", " ")}},
        {"ç", {tecla(0xC7, kNada, QString::fromUtf8("ç"), "ç")}},
        {"{ENTER}{esc}{BACKSPACE}{TAB}{F1}{F4}",
         {tecla(Qt::Key_Return, kNada, "\r", "{ENTER}"),
          tecla(Qt::Key_Escape, kNada, "\x1b", "{esc}"),
          tecla(Qt::Key_Backspace, kNada, "\b", "{BACKSPACE}"),
          tecla(Qt::Key_Tab, kNada, "\t", "{TAB}"), tecla(Qt::Key_F1, kNada, "", "{F1}"),
          tecla(Qt::Key_F4, kNada, "", "{F4}")}},
        {"{ALT+T}{ALT+C}{ALT+F4}{SHIFT+ALT+T}{CTRL+ALT+T}",
         {tecla(Qt::Key_T, kAlt, "t", "{ALT+T}"), tecla(Qt::Key_C, kAlt, "c", "{ALT+C}"),
          tecla(Qt::Key_F4, kAlt, "", "{ALT+F4}"), tecla(Qt::Key_T, kShiftAlt, "T", "{SHIFT+ALT+T}"),
          tecla(Qt::Key_T, kCtrlAlt, "\x14", "{CTRL+ALT+T}")}},
        {"{T}{5}{SHIFT+TAB}{ALT++}{+}",
         {tecla(Qt::Key_T, kNada, "t", "{T}"), tecla(Qt::Key_5, kNada, "5", "{5}"),
          tecla(Qt::Key_Backtab, kShift, "\t", "{SHIFT+TAB}"),
          tecla(Qt::Key_Plus, kAlt, "+", "{ALT++}"), tecla(Qt::Key_Plus, kNada, "+", "{+}")}},
        {"{{}{}}", {tecla(Qt::Key_BraceLeft, kNada, "{", "{{}"),
                    tecla(Qt::Key_BraceRight, kNada, "}", "{}}")}},
        {"{CLICK:sbt5}{WAIT:250}{SHOT}{click:sbtEnter}{WAIT:0}",
         {outro(Tipo::Clique, "{CLICK:sbt5}", "sbt5"), outro(Tipo::Espera, "{WAIT:250}", "", 250),
          outro(Tipo::Foto, "{SHOT}"), outro(Tipo::Clique, "{click:sbtEnter}", "sbtEnter"),
          outro(Tipo::Espera, "{WAIT:0}")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.roteiro);
        const auto passos = interpretaRoteiro(QString::fromUtf8(c.roteiro));
        // Fatal on purpose: the loop below indexes c.passos with the size of passos, and would run
        // past its end if the parser gave too many steps.
        ASSERT_EQ(passos.size(), c.passos.size());
        for (std::size_t i = 0; i < passos.size(); ++i)
            EXPECT_EQ(passos[i], c.passos[i]) << descreve(passos[i]) << "\nwanted "
                                              << descreve(c.passos[i]);
    }
}

// Passes when the message of the zel::Exception contains trecho, so a case may check the position,
// the reason or both. An exception of another type is not caught here and fails the test through
// GoogleTest.
void esperaErro(const QString& roteiro, const char* trecho) {
    try {
        interpretaRoteiro(roteiro);
        ADD_FAILURE() << "accepted " << roteiro.toStdString();
    } catch (const zel::Exception& e) {
        EXPECT_NE(std::string(e.what()).find(trecho), std::string::npos) << e.what();
    }
}

// Positions count from 1 and point at the character at fault, which for a bad group is its opening
// brace: in "12{FOO}" that is character 3.
TEST(teclado_roteiro, broken_scripts_say_what_and_where) {
    // Near misses matter here: F1 is a key but F01 is not, a wait may be 0 but not negative or
    // fractional, and 99999999999 does not fit a 32-bit int.
    const std::pair<const char*, const char*> casos[] = {
        {"12{FOO}", "at character 3: unknown key {FOO}"},
        {"{ENTER", "at character 1: \"{\" is never closed"},
        {"1}", "at character 2: \"}\" without \"{\""},
        {"{}", "{} names no key"},
        {"{META+T}", "unknown modifier \"META\""},
        {"{ALT+}", "ends with \"+\" but names no key"},
        {"{F13}", "unknown key {F13}"},
        {"{F01}", "unknown key {F01}"},
        {"{CLICK:}", "names no control"},
        {"{WAIT:}", "whole number of milliseconds"},
        {"{WAIT:-5}", "whole number of milliseconds"},
        {"{WAIT:1.5}", "whole number of milliseconds"},
        {"{WAIT:99999999999}", "whole number of milliseconds"},
    };
    for (const auto& [roteiro, trecho] : casos) {
        SCOPED_TRACE(roteiro);
        esperaErro(QString::fromUtf8(roteiro), trecho);
    }
    // A raw line break is not taken for the Enter key. It is the second character, and the message
    // gives its code because the character itself would not show.
    esperaErro(QStringLiteral("1\n"), "at character 2: control character U+000a");
}

// Puts a program name in front, as main receives it. The array has no closing null pointer, so
// leArgumentos must stop at the count it is given.
Argumentos le(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"teclado"};
    argv.insert(argv.end(), args);
    return leArgumentos(int(argv.size()), argv.data());
}

// First the values with no option given, then all kinds of option in one call, with the texts
// arriving as UTF-8 and compared as single-byte text.
TEST(teclado_argumentos, call_arguments_in_windows_1252) {
    const Argumentos padrao = le({});
    EXPECT_EQ(padrao.tamanho, 10);
    EXPECT_FALSE(padrao.ponto || padrao.virgula || padrao.mascarado || padrao.reserva);
    EXPECT_FALSE(padrao.tempoMs);

    // Covers both ways to give a value, as the next argument and after "=". An empty argument
    // counts as a value, and "-1" after --tamanho is its value rather than an option.
    const Argumentos a = le({"--cabecalho", "Código NSU", "--titulo=Informe o número",
                             "--msg-vazio", "", "--tamanho", "-1", "--ponto", "--virgula",
                             "--mascarado", "--info", "12", "--reserva", "--tempo", "2.5",
                             "--teclas", "1{ENTER}", "--modulo", "/x/m.so"});
    // The literal is cut after \xF3 because the "d" that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(a.cabecalho, "C\xF3" "digo NSU");
    EXPECT_EQ(a.titulo, "Informe o n\xFAmero");
    EXPECT_EQ(a.msgVazio, "");
    EXPECT_EQ(a.tamanho, -1);
    EXPECT_TRUE(a.ponto && a.virgula && a.mascarado && a.reserva);
    EXPECT_EQ(a.info, "12");
    // The option is in seconds and the field in milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(a.tempoMs, 2500);
    EXPECT_EQ(a.teclas.size(), 2u);
    EXPECT_EQ(a.modulo, "/x/m.so");
    EXPECT_TRUE(a.avisos.empty());

    // A character Windows-1252 lacks is passed as "?", with a notice.
    const Argumentos b = le({"--titulo", "Mesa \xE2\x84\x96"});
    // The three UTF-8 bytes are one character, so they give a single "?".
    EXPECT_EQ(b.titulo, "Mesa ?");
    ASSERT_EQ(b.avisos.size(), 1u);
    EXPECT_NE(b.avisos[0].find("--titulo"), std::string::npos);
}

TEST(teclado_argumentos, usage_errors) {
    // Numbers must use up the whole text, so "1x" fails, and "nan" is refused although common
    // parsers accept it as a double. {SHOT} is a valid step on its own; it fails here because no
    // --screenshot names a file for it.
    const std::pair<std::vector<const char*>, const char*> casos[] = {
        {{"--cor"}, "unknown option --cor"},
        {{"extra"}, "unexpected argument \"extra\""},
        {{"--titulo"}, "--titulo needs a value"},
        {{"--tamanho", "1x"}, "--tamanho takes an integer, not \"1x\""},
        {{"--tamanho", ""}, "--tamanho takes an integer"},
        {{"--tamanho", "99999999999"}, "--tamanho takes an integer"},
        {{"--ponto=1"}, "--ponto takes no value"},
        {{"--tempo", "0"}, "--tempo takes a number of seconds"},
        {{"--tempo", "nan"}, "--tempo takes a number of seconds"},
        {{"--teclas", "{FOO}"}, "unknown key {FOO}"},
        {{"--teclas", "{SHOT}"}, "{SHOT} in --teclas needs --screenshot FILE"},
        {{"--modulo", ""}, "--modulo needs a file path"},
    };
    for (const auto& [args, trecho] : casos) {
        // The expected text serves as the label, since the arguments are a list.
        SCOPED_TRACE(trecho);
        std::vector<const char*> argv{"teclado"};
        argv.insert(argv.end(), args.begin(), args.end());
        try {
            leArgumentos(int(argv.size()), argv.data());
            ADD_FAILURE() << "accepted";
        } catch (const zel::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(trecho), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace teclado
