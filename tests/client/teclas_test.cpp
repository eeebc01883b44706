// Keystrokes and on-screen keys in the three entry modes. The C locale's
// decimal separator is "."; teclas_ptbr_test runs the separator cases under pt_BR.

#include "TecladoTeste.h"

using namespace Cli_Vmk00461;

namespace {

// Feeds key scripts to the keypad and compares three stores: the text on the display, the hidden
// value of masked entry and the bare digits of telephone entry. The mode is not passed to the
// dialog as such: masking comes from the Abertura flag and telephone entry from the header text.
// Later tests call handlers directly or go through the alphanumeric keyboard, whose answer is
// scripted in respostaAlfa_. What matters throughout is which store each key changes, since the
// display and the stored value can differ.
enum Modo { Simples, Mascarado, Telefone };

// In roteiro, plain characters are typed and braces name a key, a combination or a click on a
// control by its object name. A store that the mode does not use is expected to stay empty.
struct CasoTeclas {
    const char* nome;
    Modo modo;
    int tamanho;
    bool virgula;
    std::string info;
    std::string roteiro;
    std::string display;
    std::string oculto;    // masked entry
    std::string telefone;  // telephone entry
};

const CasoTeclas kCasos[] = {
    {"digits stop at the limit", Simples, 4, false, "", "12345", "1234", "", ""},
    {"masked digits stop at the limit", Mascarado, 4, false, "", "12345", "****", "1234", ""},
    {"separator key types the locale's separator once", Simples, 10, true, "", "12-5-", "12.5", "", ""},
    {"blank is a separator key too", Simples, 10, true, "", "1 2", "1.2", "", ""},
    {"letters are dropped", Simples, 10, true, "", "1aZ2", "12", "", ""},
    {"without separator buttons only digits count", Simples, 10, false, "", "1-, .a2", "12", "", ""},
    {"separator passes the length limit", Simples, 2, true, "", "12,", "12.", "", ""},
    {"display longer than the limit takes no digit", Simples, 2, true, "123", "4", "123", "", ""},
    {"negative limit sets no bound", Simples, -1, false, "", "123456789012", "123456789012", "", ""},
    {"zero limit takes no digit", Simples, 0, false, "", "12", "", "", ""},
    {"backspace on empty display", Simples, 10, false, "", "{BS}{BS}", "", "", ""},
    {"backspace takes the last character", Simples, 10, false, "", "123{BS}", "12", "", ""},
    {"masked backspace after a separator", Mascarado, 10, true, "", "12,{BS}", "**", "1", ""},
    {"masked separator shows in clear", Mascarado, 10, true, "", "1,2", "*.*", "12", ""},
    {"masked initial text stays in clear", Mascarado, 10, false, "AB", "12", "AB**", "12", ""},
    {"telephone formats as typed", Telefone, 11, false, "", "11987654321", "(11)98765-4321", "", "11987654321"},
    {"telephone stops at the limit", Telefone, 8, false, "", "123456789", "1234-5678", "", "12345678"},
    {"telephone backspace reformats", Telefone, 11, false, "", "119876543{BS}", "1198-7654", "", "11987654"},
    {"telephone replaces the initial text", Telefone, 11, false, "tel", "5", "5", "", "5"},
    {"telephone separator goes to the display only", Telefone, 11, true, "", "123,", "123.", "", "123"},
    {"clicked keys type their digit, the separator once", Simples, 10, true, "", "{CLICK:sbt7}{CLICK:sbt0}{CLICK:sbtVirgula}{CLICK:sbtVirgula}", "70.", "", ""},
    {"a typed separator after a clicked one changes nothing", Simples, 10, true, "", "1{CLICK:sbtVirgula}2,", "1.2", "", ""},
    {"masked separator key once, in clear", Mascarado, 10, true, "", "1{CLICK:sbtVirgula}{CLICK:sbtVirgula}2", "*.*", "12", ""},
    {"backspace button", Simples, 10, false, "", "12{CLICK:sbtCorrigir}", "1", "", ""},
    {"shift alt T does nothing", Simples, 10, false, "", "1{SHIFT+ALT+T}{CTRL+ALT+T}", "1", "", ""},
    {"alt F4 leaves the dialog as it is", Simples, 10, false, "", "1{ALT+F4}", "1", "", ""},
    {"backspace acts with modifiers", Simples, 10, false, "", "12{CTRL+BS}", "1", "", ""},
};

} // namespace

TEST_F(TecladoTeste, keys_change_the_value_by_entry_mode) {
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        Abertura a;
        a.tamanho = c.tamanho;
        a.virgula = c.virgula;
        a.info = c.info;
        a.mascarado = c.modo == Mascarado;
        if (c.modo == Telefone)
            a.cabecalho = "Telefone do Consumidor";
        abre(a);
        digita(c.roteiro);
        EXPECT_EQ(display(), c.display);
        EXPECT_EQ(campos().stValorOculto, c.oculto);
        EXPECT_EQ(campos().stTelefone, c.telefone);
        EXPECT_FALSE(privado(dlg()).fechando());
    }
}

TEST_F(TecladoTeste, point_button_appends_the_separator_once) {
    Abertura a;
    a.ponto = true;
    a.mascarado = true; // hidden, still clickable by code
    auto& d = abre(a);
    d.sbtPontoClick(d.sbtPonto);
    d.sbtPontoClick(d.sbtPonto);
    d.sbtVirgulaClick(d.sbtVirgula);
    EXPECT_EQ(display(), ".");
    EXPECT_EQ(campos().stValorOculto, "");
}

TEST_F(TecladoTeste, separator_keys_show_the_separator_they_type) {
    // The C locale's separator is "."; both keys show it, whatever the design wrote.
    auto& d = abre();
    EXPECT_EQ(d.sbtVirgula->text(), QStringLiteral("."));
    EXPECT_EQ(d.sbtPonto->text(), QStringLiteral("."));
}

// The key goes by reference and its value on return tells what was done with it. The calls build
// on each other: "5" fills the limit of 1, "6" is refused, the separator still enters past the
// limit, and a second one is refused. A letter comes back unchanged although it is not typed.
TEST_F(TecladoTeste, key_press_reports_the_key_back) {
    Abertura a;
    a.tamanho = 1;
    a.virgula = true;
    auto& d = abre(a);
    char k = '5';
    d.FormKeyPress(&d, k);
    EXPECT_EQ(k, '5');
    k = '6';
    d.FormKeyPress(&d, k);
    EXPECT_EQ(k, 0) << "a refused digit comes back as 0";
    k = '-';
    d.FormKeyPress(&d, k);
    EXPECT_EQ(k, '.') << "an appended separator comes back as the separator";
    k = '-';
    d.FormKeyPress(&d, k);
    EXPECT_EQ(k, 0) << "a second separator is refused";
    k = 'a';
    d.FormKeyPress(&d, k);
    EXPECT_EQ(k, 'a');
}

// The shortcut does not look at the button's state. The answer is written to the display and also
// to the hidden value, even though this entry is not masked.
TEST_F(TecladoTeste, alt_t_opens_the_keyboard_even_when_disabled) {
    respostaAlfa_ = "AB12";
    Abertura a;
    a.cabecalho = "Filial"; // disables sbtSenha
    auto& d = abre(a);
    ASSERT_FALSE(d.sbtSenha->isEnabled());
    digita("{ALT+T}");
    ASSERT_EQ(textosAlfa_.size(), 1u);
    EXPECT_EQ(display(), "AB12");
    EXPECT_EQ(campos().stValorOculto, "AB12");
}

// The keyboard starts from the hidden "12" and its answer replaces the whole value. The display is
// rebuilt with one asterisk per character, four for "12ab", and the next digit is added to both.
TEST_F(TecladoTeste, keyboard_in_masked_entry_edits_the_hidden_value_and_the_display_follows) {
    respostaAlfa_ = "12ab";
    Abertura a;
    a.mascarado = true;
    abre(a);
    digita("12{CLICK:sbtSenha}");
    ASSERT_EQ(textosAlfa_.size(), 1u);
    EXPECT_EQ(textosAlfa_[0], "12") << "the hidden value, never the display's asterisks";
    EXPECT_TRUE(mascarasAlfa_[0]);
    EXPECT_EQ(display(), "****");
    EXPECT_EQ(campos().stValorOculto, "12ab");
    digita("3");
    EXPECT_EQ(campos().stValorOculto, "12ab3");
    EXPECT_EQ(display(), "*****");
}

// The answer has 8 characters and the limit is 6, so the last two are dropped from both the hidden
// value and the display.
TEST_F(TecladoTeste, keyboard_under_nsu_header_is_cut_to_the_limit) {
    respostaAlfa_ = "12345678";
    Abertura a;
    a.cabecalho = "C\xF3" "digo NSU";
    a.tamanho = 6;
    abre(a);
    digita("{ALT+T}");
    EXPECT_EQ(campos().stValorOculto, "123456");
    EXPECT_EQ(display(), "123456");
}

// The keyboard changes the display but not the telephone's digits. The next key appends to "12"
// and formats the result, so "texto" disappears and "123" is shown.
TEST_F(TecladoTeste, keyboard_in_telephone_entry_leaves_the_digits) {
    respostaAlfa_ = "texto";
    Abertura a;
    a.cabecalho = "Telefone do Consumidor";
    abre(a);
    digita("12{ALT+T}");
    EXPECT_EQ(display(), "texto");
    EXPECT_EQ(campos().stTelefone, "12");
    digita("3");
    EXPECT_EQ(display(), "123");
}

TEST_F(TecladoTeste, f1_opens_the_fiscal_menu_only_with_the_fiscal_printer) {
    abre();
    digita("{F1}");
    EXPECT_EQ(chamadasRelFiscais_, 0);
    // Written before the second opening because an open dialog keeps the flag it read. The counter
    // then reaches 2, since F1 counts with Shift as well as without it.
    gravaParametros({{"UTILIZAIMPFIS", "true"}});
    abre();
    digita("{F1}{SHIFT+F1}");
    EXPECT_EQ(chamadasRelFiscais_, 2);
}

TEST_F(TecladoTeste, display_keeps_the_last_digit_in_sight) {
    Abertura a;
    a.tamanho = -1;
    abre(a);
    // The columns of the display holding the text's grey, left and right.
    const auto tinta = [this] {
        const QImage img = dlg().lblInfo->grab().toImage();
        int esquerda = -1, direita = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (const QColor c = img.pixelColor(x, y); c.alpha() > 128 && c.lightness() < 200) {
                    if (esquerda < 0)
                        esquerda = x;
                    direita = x;
                    break;
                }
        return std::pair{esquerda, direita};
    };
    digita("12");
    const auto [e1, d1] = tinta();
    EXPECT_LT(e1, 4) << "a value that fits is drawn from the left, as designed";
    EXPECT_LT(d1, dlg().lblInfo->width() / 2);
    // Typed behind a blank initial text far wider than the display: only
    // the end can show.
    a.info = "1" + std::string(60, ' ');
    abre(a);
    digita("8");
    const auto [e2, d2] = tinta();
    EXPECT_GE(d2, dlg().lblInfo->width() - 4) << "the digit just typed stands at the right edge";
    EXPECT_GT(e2, dlg().lblInfo->width() / 2) << "the start is clipped at the left";
}
