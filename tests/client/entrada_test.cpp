// The entry function end to end: the modal dialog driven from a timer as an
// operator would, the value and the result it hands back, its error path.

#include "TecladoTeste.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <fstream>

using namespace Cli_Vmk00461;

namespace {

// Types keys into whatever modal window is up once the call has shown it.
void agendaTeclas(std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> teclas) {
    // The call blocks in its modal loop, so the keys must be scheduled before it; the zero delay
    // lets them run as soon as that loop starts. They are captured by value because this function
    // has returned by then.
    QTimer::singleShot(0, [teclas] {
        QWidget* w = QApplication::activeModalWidget();
        // A timer left over from a call that failed early fires during tear-down, where there is
        // no window to type into.
        if (!w)
            return; // the call did not open
        for (auto [k, m] : teclas)
            QTest::keyClick(w, k, m);
    });
}

// The defaults describe a plain numeric prompt with no reader and no masking, so each test states
// just what it changes.
struct Chamada {
    std::string cabecalho = "Mesa";
    std::string titulo = "Informe";
    std::string msgVazio = "V";
    int tamanho = 10;
    bool mascarado = false;
};

bool chama(std::string& retorno, const Chamada& c) {
    return TecladoNumerico(retorno, c.cabecalho, c.titulo, c.msgVazio, c.tamanho, false, false,
                           c.mascarado, "", false);
}

} // namespace

TEST_F(TecladoTeste, escape_cancels_with_zero) {
    agendaTeclas({{Qt::Key_Escape, Qt::NoModifier}});
    std::string r = "antes";
    EXPECT_FALSE(chama(r, {}));
    // A cancel returns false but still writes the caller's text, so callers have to go by the
    // result and not by the text.
    EXPECT_EQ(r, "0");
    EXPECT_EQ(frmTecladoGenerico, nullptr);
}

TEST_F(TecladoTeste, typed_value_is_handed_back_confirmed) {
    agendaTeclas({{Qt::Key_4, {}}, {Qt::Key_2, {}}, {Qt::Key_Return, {}}});
    std::string r;
    EXPECT_TRUE(chama(r, {}));
    EXPECT_EQ(r, "42");
    EXPECT_TRUE(mensagens_.mensagens().empty());
}

TEST_F(TecladoTeste, masked_entry_hands_back_the_hidden_value) {
    agendaTeclas({{Qt::Key_7, {}}, {Qt::Key_1, {}}, {Qt::Key_Return, {}}});
    Chamada c;
    c.mascarado = true;
    std::string r;
    EXPECT_TRUE(chama(r, c));
    // The keypad displays asterisks for this entry, so the result has to come from the hidden
    // value and not from the display.
    EXPECT_EQ(r, "71");
}

TEST_F(TecladoTeste, nsu_header_hands_back_what_was_typed_though_masked_was_asked) {
    agendaTeclas({{Qt::Key_5, {}}, {Qt::Key_5, {}}, {Qt::Key_Return, {}}});
    Chamada c;
    c.cabecalho = "C\xF3" "digo NSU";
    // Masking is asked for but has no effect under this header: the entry stays readable, and the
    // displayed 55 is what is returned.
    c.mascarado = true;
    std::string r;
    EXPECT_TRUE(chama(r, c));
    EXPECT_EQ(r, "55");
}

TEST_F(TecladoTeste, window_manager_close_does_not_close_the_keypad) {
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        // A false result means the dialog refused the close event. The keys that follow show that
        // it still takes input and can be confirmed normally.
        EXPECT_FALSE(w->close());
        QTest::keyClick(w, Qt::Key_9);
        QTest::keyClick(w, Qt::Key_Return);
    });
    std::string r;
    EXPECT_TRUE(chama(r, {}));
    EXPECT_EQ(r, "9");
}

TEST_F(TecladoTeste, broken_parameter_file_fails_the_call_with_one_message) {
    {
        // The inner block closes the stream, so the bytes are on disk before the call reads the
        // file.
        std::ofstream f(pastaEstacao() + "/PARAMETROSZEL.CDS", std::ios::binary);
        f << "\x96\x19\xE0\xBD" "truncated";
    }
    std::string r = "antes";
    EXPECT_FALSE(chama(r, {}));
    // An error leaves the caller's text untouched, which tells it apart from a cancel: both return
    // false, but a cancel writes 0.
    EXPECT_EQ(r, "antes");
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(int(mensagens_.mensagens()[0].tipo), 3);
    EXPECT_EQ(mensagens_.mensagens()[0].idEsquema, "002");
    EXPECT_NE(mensagens_.mensagens()[0].texto.find("PARAMETROSZEL.CDS"), std::string::npos)
        << mensagens_.mensagens()[0].texto;
    EXPECT_EQ(frmTecladoGenerico, nullptr);
}

TEST_F(TecladoTeste, parameter_file_missing_a_field_fails_the_call) {
    // The leading minus leaves the field out of the file altogether, which is different from
    // writing it empty.
    gravaParametros({{"-IDTIPOPROX", ""}});
    agendaTeclas({{Qt::Key_Escape, {}}}); // should the call wrongly open
    std::string r = "antes";
    EXPECT_FALSE(chama(r, {}));
    // Also catches a keypad that opened by mistake: the scheduled Esc would have turned the text
    // into 0.
    EXPECT_EQ(r, "antes");
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_NE(mensagens_.mensagens()[0].texto.find("IDTIPOPROX"), std::string::npos);
}

TEST_F(TecladoTeste, parameter_value_that_does_not_convert_fails_the_call) {
    // The suffix stores the field as text, so the file itself is readable and the failure comes
    // when xyz is converted. The message has to name the field, so that the bad entry can be
    // found.
    gravaParametros({{"UTILIZAIMPFIS:string", "xyz"}});
    agendaTeclas({{Qt::Key_Escape, {}}}); // should the call wrongly open
    std::string r = "antes";
    EXPECT_FALSE(chama(r, {}));
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_NE(mensagens_.mensagens()[0].texto.find("UTILIZAIMPFIS"), std::string::npos);
}
