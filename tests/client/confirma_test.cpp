// Confirm and cancel: the checks in their order, their messages and what
// each clears, and the value each leaves.

#include "TecladoTeste.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <utility>

using namespace Cli_Vmk00461;

namespace {

// The literal is split because a hex escape takes every hex digit after it, and the d that follows
// would be read as part of the character code.
const std::string kNsu = "C\xF3" "digo NSU";
const std::string kDeveSerInformado = "Valor deve ser informado.";
const std::string kInvalido = "Valor inv\xE1lido.";

// One row of the table below. A type of 0 together with an empty text means that no message is
// expected; an empty text with another type means that a message with no text must appear.
struct CasoConfirma {
    const char* nome;
    Abertura abertura;
    std::string roteiro;
    std::string mensagem;   // the one message expected, or "" for none
    int tipo;
    bool fecha;
    bool confirmado;
    std::string valor;      // stValor when it closes
    std::string display;    // the display afterwards
};

// The argument order differs from the struct's: masking comes before the comma flag, so a row that
// needs the comma has to state masking too.
Abertura com(std::string cabecalho, std::string msgVazio, bool mascarado = false,
             bool virgula = false, std::string info = "") {
    Abertura a;
    a.cabecalho = std::move(cabecalho);
    a.msgVazio = std::move(msgVazio);
    a.mascarado = mascarado;
    a.virgula = virgula;
    a.info = std::move(info);
    return a;
}

const CasoConfirma kCasos[] = {
    {"a number confirms", com("Mesa", "Vazio!"), "12{ENTER}", "", 0, true, true, "12", "12"},
    {"empty shows the caller's message", com("Mesa", "Informe a mesa"), "{ENTER}", "Informe a mesa", 2, false, false, "", ""},
    {"empty caller message shown as it is", com("Mesa", ""), "{ENTER}", "", 2, false, false, "", ""},
    {"two separators are not a number", com("Mesa", "V", false, true, "1.."), "{ENTER}", kInvalido, 2, false, false, "", ""},
    {"a second separator key changes nothing", com("Mesa", "V", false, true), "1{CLICK:sbtVirgula}{CLICK:sbtVirgula}5{ENTER}", "", 0, true, true, "1.5", "1.5"},
    {"initial letters are not a number", com("Mesa", "V", false, false, "abc"), "{ENTER}", kInvalido, 2, false, false, "", ""},
    {"a lone separator is not a number", com("Mesa", "V", false, true), ",{ENTER}", kInvalido, 2, false, false, "", ""},
    {"X confirms an empty value", com("Mesa", "X"), "{ENTER}", "", 0, true, true, "", ""},
    {"X skips the number check", com("Mesa", "X", false, false, "abc"), "{ENTER}", "", 0, true, true, "abc", "abc"},
    {"X under the NSU header needs a code", com(kNsu, "X"), "{ENTER}", "C\xF3" "digo NSU deve ser informado.", 2, false, false, "", ""},
    {"MFe refuses an empty value", com("Valor", "MFe"), "{ENTER}", kDeveSerInformado, 2, false, false, "", ""},
    {"MFe makes no number check", com("Valor", "MFe", false, false, "abc"), "{ENTER}", "", 0, true, true, "abc", "abc"},
    {"MFe refuses cancel", com("Valor", "MFe"), "12{ESC}", kDeveSerInformado, 2, false, false, "0", ""},
    {"masked makes no number check", com("Senha", "V", true, true), "1,2{ENTER}", "", 0, true, true, "12", "*.*"},
    {"cancel leaves 0", com("Mesa", "V"), "12{ESC}", "", 0, true, false, "0", "12"},
    {"cancel in telephone leaves empty", com("Telefone do Consumidor", "V"), "12{ESC}", "", 0, true, false, "", "12"},
    {"enter with modifiers", com("Mesa", "V"), "7{SHIFT+ENTER}", "", 0, true, true, "7", "7"},
    {"esc with modifiers", com("Mesa", "V"), "7{CTRL+ESC}", "", 0, true, false, "0", "7"},
    {"NSU unmasked confirms the display", com(kNsu, "V", true), "123{ENTER}", "", 0, true, true, "123", "123"},
};

} // namespace

TEST_F(TecladoTeste, confirm_and_cancel_by_case) {
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        mensagens_.limpa();
        abre(c.abertura);
        digita(c.roteiro);
        if (c.mensagem.empty() && c.tipo == 0) {
            EXPECT_TRUE(mensagens_.mensagens().empty());
        } else {
            ASSERT_EQ(mensagens_.mensagens().size(), 1u);
            const auto& m = mensagens_.mensagens()[0];
            EXPECT_EQ(m.texto, c.mensagem);
            EXPECT_EQ(int(m.tipo), c.tipo);
            EXPECT_EQ(m.idEsquema, "002");
            EXPECT_EQ(m.titulo, "");
            EXPECT_EQ(m.opcao1, "N");
            EXPECT_EQ(m.opcao2, "N");
        }
        EXPECT_EQ(privado(dlg()).fechando(), c.fecha);
        EXPECT_EQ(campos().boConfirmado, c.confirmado);
        if (c.fecha || c.valor == "0") {
            EXPECT_EQ(campos().stValor, c.valor);
        }
        EXPECT_EQ(display(), c.display);
        if (!c.fecha && !c.mensagem.empty() && c.mensagem != "C\xF3" "digo NSU deve ser informado.") {
            EXPECT_EQ(campos().stValorOculto, "");
        }
    }
}

TEST_F(TecladoTeste, refused_value_can_be_typed_again) {
    Abertura a;
    a.info = "abc";
    abre(a);
    digita("{ENTER}");
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    digita("45{ENTER}");
    EXPECT_TRUE(privado(dlg()).fechando());
    EXPECT_EQ(campos().stValor, "45");
}

TEST_F(TecladoTeste, masked_cancel_keeps_the_hidden_value) {
    Abertura a;
    a.mascarado = true;
    abre(a);
    digita("98{ESC}");
    EXPECT_TRUE(privado(dlg()).fechando());
    EXPECT_FALSE(campos().boConfirmado);
    EXPECT_EQ(campos().stValorOculto, "98");
}

TEST_F(TecladoTeste, input_after_close_is_not_acted_on) {
    abre();
    // The first Enter closes with 1. The 2 and the second Enter reach a dialog that is already
    // closing, and must change neither value nor display.
    digita("1{ENTER}2{ENTER}");
    EXPECT_EQ(campos().stValor, "1");
    EXPECT_EQ(display(), "1");
}

TEST_F(TecladoTeste, alphanumeric_letters_fail_the_number_check_in_plain_entry) {
    respostaAlfa_ = "A1";
    abre();
    // Alt+T brings up the alphanumeric keyboard, whose scripted answer A1 becomes the entry. Being
    // unmasked and without X or MFe, it goes through the number check and is cleared.
    digita("{ALT+T}{ENTER}");
    ASSERT_EQ(mensagens_.textos(), std::vector<std::string>{kInvalido});
    EXPECT_EQ(display(), "");
}

// On a busy station the Enter that closes a refusal's message and the digit
// typed right after it reach Qt together: the digit is delivered to the
// keypad before the box's modal loop has returned, while the refusal is
// still on its way to clearing the display. The digit is what the operator
// typed after reading the message, and it stays.
TEST_F(TecladoTeste, a_digit_typed_as_the_refusal_message_closes_is_kept) {
    const std::pair<const char*, std::string> casos[] = {{"empty", ""}, {"not a number", "abc"}};
    for (const auto& [nome, info] : casos) {
        SCOPED_TRACE(nome);
        // The real message box, with its own modal loop.
        const dll::ApresentadorMensagem gravador = dll::DefineApresentadorMensagem({});
        Abertura a;
        a.info = info;
        auto& d = abre(a);
        bool postado = false;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (postado || !caixa || caixa == &d)
                return;
            postado = true;
            QCoreApplication::postEvent(caixa, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(&d, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier,
                                                          QStringLiteral("5")));
        });
        vigia.start();
        digita("{ENTER}");
        vigia.stop();
        dll::DefineApresentadorMensagem(gravador);
        ASSERT_TRUE(postado) << "no message box opened";
        EXPECT_EQ(display(), "5");
        digita("{ENTER}");
        EXPECT_TRUE(privado(dlg()).fechando());
        EXPECT_EQ(campos().stValor, "5");
    }
}
