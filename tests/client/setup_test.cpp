// The dialog's set-up from the caller's arguments and the parameter file,
// and its design as built.

#include "TecladoTeste.h"

#include "client/TShape.h"
#include "host/dll/TMessages.h"
#include "platform/core/Win1252.h"

using namespace Cli_Vmk00461;

namespace {

// Opens the keypad with varied arguments and parameter files, then reads back the captions, button
// states, flags and geometry that the set-up left. A test fills an Abertura, calls abre and
// inspects the dialog it returns, or campos() for the values behind it. Parameters are read as the
// dialog opens, so gravaParametros has to come before abre. The text below is the exact prompt
// that turns a dialog into the comanda one.
const std::string kComanda = "Informe a comanda";
// The literal is split because "d" is a hexadecimal digit: unsplit, the escape would take it in as
// part of the character code.
const std::string kNsu = "C\xF3" "digo NSU";

// One opening and what it should produce. The first fields are the caller's arguments, and those
// from cabecalhoVisto on are the expected results.
struct CasoBotoes {
    const char* nome;
    std::string cabecalho;
    std::string titulo;
    std::string msgVazio;
    bool mascarado;
    // Expected
    std::string cabecalhoVisto;
    // Whether the keyboard button responds. It is never hidden in these cases, so being disabled
    // is the only difference.
    bool senhaHabilitado;
    bool pontoVisivel;
    bool boMascarado;
    bool boTelefone;
    bool boCelular;
};

// Headers match exactly: "Filial" disables the keyboard button, while "Filial " with a blank does
// not. The marker "-quvo-" sets boCelular and its first occurrence is cut, so "-quvo-Filial-quvo-"
// becomes "Filial-quvo-", which is no longer the branch header. The NSU header prevails over other
// arguments: it turns masking off, though the point key stays hidden, and keeps the keyboard
// enabled under the comanda prompt. "MFe" hides the point key and leaves the other rules as they
// were.
const CasoBotoes kCasos[] = {
    {"plain", "Mesa", "Informe o n\xFAmero da mesa", "", false, "Mesa", true, true, false, false, false},
    {"masked", "Senha", "Digite", "", true, "Senha", true, false, true, false, false},
    {"MFe", "Valor", "Digite", "MFe", false, "Valor", true, false, false, false, false},
    {"comanda prompt", "Comanda", kComanda, "", false, "Comanda", false, true, false, false, false},
    {"branch", "Filial", "Digite", "", false, "Filial", false, true, false, false, false},
    {"register", "Caixa", "Digite", "", false, "Caixa", false, true, false, false, false},
    {"branch with a blank", "Filial ", "Digite", "", false, "Filial ", true, true, false, false, false},
    {"telephone", "Telefone do Consumidor", "Digite", "", false, "Telefone do Consumidor", false, true, false, true, false},
    {"mobile marker", "Telefone do Consumidor-quvo-", "Digite", "", false, "Telefone do Consumidor", false, true, false, true, true},
    {"marker twice", "-quvo-Filial-quvo-", "Digite", "", false, "Filial-quvo-", true, true, false, false, true},
    {"telephone in lower case", "telefone do consumidor", "Digite", "", false, "telefone do consumidor", true, true, false, false, false},
    {"NSU masked", kNsu, "Digite", "", true, kNsu, true, false, false, false, false},
    {"NSU over the comanda prompt", kNsu, kComanda, "", false, kNsu, true, true, false, false, false},
    {"MFe with comanda prompt", "Comanda", kComanda, "MFe", false, "Comanda", false, false, false, false, false},
    {"MFe with branch", "Filial", "Digite", "MFe", false, "Filial", false, false, false, false, false},
};

} // namespace

TEST_F(TecladoTeste, buttons_and_modes_follow_the_arguments) {
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        Abertura a;
        a.cabecalho = c.cabecalho;
        a.titulo = c.titulo;
        a.msgVazio = c.msgVazio;
        a.mascarado = c.mascarado;
        a.ponto = true;
        auto& d = abre(a);
        EXPECT_EQ(d.lblCabec->Caption(), c.cabecalhoVisto);
        EXPECT_EQ(d.windowTitle(), zel::toQString(c.cabecalhoVisto));
        EXPECT_EQ(d.lblTitulo->Caption(), c.titulo);
        EXPECT_FALSE(d.sbtSenha->isHidden());
        EXPECT_EQ(d.sbtSenha->isEnabled(), c.senhaHabilitado);
        EXPECT_EQ(!d.sbtPonto->isHidden(), c.pontoVisivel);
        EXPECT_TRUE(d.sbtPonto->isEnabled()) << "enabled by boPonto even when hidden";
        EXPECT_EQ(campos().boMascarado, c.boMascarado);
        EXPECT_EQ(campos().boTelefone, c.boTelefone);
        EXPECT_EQ(campos().boCelular, c.boCelular);
    }
}

// Each flag is tried alone, so a key wired to the other's flag would show in one of the two
// openings.
TEST_F(TecladoTeste, separator_buttons_follow_their_flags) {
    Abertura a;
    a.virgula = true;
    auto& d = abre(a);
    EXPECT_TRUE(d.sbtVirgula->isEnabled());
    EXPECT_FALSE(d.sbtPonto->isEnabled());
    a.virgula = false;
    a.ponto = true;
    auto& e = abre(a);
    EXPECT_FALSE(e.sbtVirgula->isEnabled());
    EXPECT_TRUE(e.sbtPonto->isEnabled());
}

// The prompt is compared with its case: "Informe a Comanda" is another text, and that dialog keeps
// the designed font of 14 + 4 = 18 points and the width of 249.
TEST_F(TecladoTeste, comanda_prompt_shows_search_and_narrows_the_display) {
    Abertura a;
    a.titulo = kComanda;
    auto& d = abre(a);
    EXPECT_FALSE(d.spbPesqCons->isHidden());
    EXPECT_EQ(d.lblInfo->font().pointSize(), 14);
    EXPECT_EQ(d.lblInfo->width(), 185);

    a.titulo = "Informe a Comanda";
    auto& e = abre(a);
    EXPECT_TRUE(e.spbPesqCons->isHidden());
    EXPECT_EQ(e.lblInfo->font().pointSize(), 18);
    EXPECT_EQ(e.lblInfo->width(), 249);
}

// Masking applies to what is typed, not to the text the caller passes. That text does not enter
// the hidden value either, which starts empty.
TEST_F(TecladoTeste, display_opens_with_the_initial_text_even_when_masked) {
    Abertura a;
    a.mascarado = true;
    a.info = "12";
    abre(a);
    EXPECT_EQ(display(), "12");
    EXPECT_EQ(campos().stValorOculto, "");
}

TEST_F(TecladoTeste, setup_clears_the_card_flag) {
    // A global that could hold a value from an earlier dialog. It is set to true first, so the
    // test fails if opening merely leaves it alone.
    boMifare = true;
    abre();
    EXPECT_FALSE(boMifare);
}

TEST_F(TecladoTeste, missing_parameter_file_gives_the_defaults) {
    // No parameters are written before this opening. The scheme falls back to "002" while the
    // other texts fall back to empty.
    abre();
    const auto& f = campos();
    EXPECT_EQ(f.inCor1, 12960962);
    EXPECT_EQ(f.inCor2, 14737632);
    EXPECT_EQ(f.inCor3, 8683643);
    EXPECT_EQ(f.inCor4, 8421504);
    EXPECT_EQ(f.inCor5, 15658734);
    EXPECT_EQ(f.inCor6, 8388608);
    EXPECT_EQ(f.stIdEsquema, "002");
    EXPECT_EQ(f.stCdFilial, "");
    EXPECT_EQ(f.stCdCaixa, "");
    EXPECT_EQ(f.stIdTipoProx, "");
    EXPECT_FALSE(f.boUtilizaImpFis);
    EXPECT_EQ(dlg().lblCodTela->Caption(), "Vmk00461");
}

TEST_F(TecladoTeste, parameter_file_fills_the_station_fields) {
    // Each key falls back by itself: INCOR1 is given as text and arrives as the number 255, while
    // inCor2, absent from the list, keeps its default.
    gravaParametros({{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"IDESQUEMA", "001"},
                     {"UTILIZAIMPFIS", "true"}, {"IDTIPOPROX", "8"}, {"INCOR1", "255"}});
    Abertura a;
    a.titulo = kComanda;
    abre(a);
    const auto& f = campos();
    EXPECT_EQ(f.stCdFilial, "0001");
    EXPECT_EQ(f.stCdCaixa, "002");
    EXPECT_EQ(f.stIdEsquema, "001");
    EXPECT_TRUE(f.boUtilizaImpFis);
    EXPECT_EQ(f.stIdTipoProx, "8");
    EXPECT_EQ(f.inCor1, 255);
    EXPECT_EQ(f.inCor2, 14737632);
    // The fiscal menu prefix appears in the footer because UTILIZAIMPFIS is "true"; without it the
    // footer is the bare code.
    EXPECT_EQ(dlg().lblCodTela->Caption(), "F1 - Menu Fiscal - Vmk00461");
    EXPECT_EQ(cartaoMifare, nullptr) << "reader type 8 starts no reader";
}

TEST_F(TecladoTeste, reader_types_other_than_7_and_9_start_no_reader) {
    // The type is compared as text. "07" and " 7" would both read as the number 7, yet neither
    // starts a reader, and the field keeps them with their zero or blank.
    for (const char* tipo : {"07", " 7", "8", ""}) {
        SCOPED_TRACE(tipo);
        gravaParametros({{"IDTIPOPROX", tipo}});
        Abertura a;
        a.titulo = kComanda;
        abre(a);
        EXPECT_EQ(campos().stIdTipoProx, tipo);
        EXPECT_EQ(cartaoMifare, nullptr);
    }
}

TEST_F(TecladoTeste, footer_keeps_its_right_edge_and_title_grows_right) {
    Abertura a;
    a.titulo = "Um texto de pergunta bem mais comprido que o desenho";
    auto& d = abre(a);
    // QRect::right() is x + width - 1, so one is added to get the real edge. The footer grows to
    // the left of 264, while the title stays at x = 10 and grows to the right of its designed 172.
    EXPECT_EQ(d.lblCodTela->geometry().right() + 1, 264);
    EXPECT_EQ(d.lblTitulo->x(), 10);
    EXPECT_GT(d.lblTitulo->width(), 172);
}

TEST_F(TecladoTeste, design_places_every_control) {
    struct Lugar { const char* nome; int x, y, w, h, tag; };
    // Position, size and tag by object name. A tag of -1 marks controls that are not buttons and
    // is not compared. The digit keys carry their character code, 48 for "0" up to 57 for "9"; the
    // other buttons carry 0.
    const Lugar kLugares[] = {
        {"Shape1", 0, 0, 271, 375, -1},      {"lblInfo", 13, 62, 249, 28, -1},
        {"lblCabec", 4, 8, 263, 25, -1},     {"spbPesqCons", 192, 37, 75, 58, 0},
        {"sbtPonto", 93, 304, 70, 46, 0},    {"sbt1", 18, 104, 70, 46, 49},
        {"sbt2", 93, 104, 70, 46, 50},       {"sbt3", 168, 104, 70, 46, 51},
        {"sbt4", 18, 154, 70, 46, 52},       {"sbt5", 93, 154, 70, 46, 53},
        {"sbt6", 168, 154, 70, 46, 54},      {"sbt7", 18, 204, 70, 46, 55},
        {"sbt8", 93, 204, 70, 46, 56},       {"sbt9", 168, 204, 70, 46, 57},
        {"sbt0", 18, 254, 70, 46, 48},       {"sbtVirgula", 93, 254, 70, 46, 0},
        {"sbtCorrigir", 168, 254, 70, 46, 0}, {"sbtEnter", 168, 304, 70, 46, 0},
        {"sbtSenha", 93, 304, 70, 46, 0},    {"sbtSair", 18, 304, 70, 46, 0},
    };
    auto& d = abre();
    EXPECT_EQ(d.size(), QSize(271, 375));
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    for (const auto& l : kLugares) {
        SCOPED_TRACE(l.nome);
        // Found by object name, so renaming a control breaks this lookup even if the member keeps
        // its name.
        auto* w = d.findChild<QWidget*>(l.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(l.x, l.y, l.w, l.h));
        // No control may take the focus: a focused button would answer keys such as the space bar
        // itself instead of leaving them to the form.
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
        if (auto* b = qobject_cast<dll::TBlendedBitBtn*>(w)) {
            EXPECT_EQ(b->Tag(), l.tag);
        }
    }
    // Creation order: the keyboard button lies above the point key, and the
    // search button above the display.
    const auto filhos = d.children();
    // Qt draws later children over earlier ones. The keyboard and point keys share the same
    // rectangle, so the order decides which one is seen and clicked. The display also reaches
    // under the search button: even narrowed it ends at 13 + 185 = 198, and the button starts at
    // 192.
    EXPECT_GT(filhos.indexOf(d.sbtSenha), filhos.indexOf(d.sbtPonto));
    EXPECT_GT(filhos.indexOf(d.spbPesqCons), filhos.indexOf(d.lblInfo));
    // The centre of that shared rectangle: 93 + 35 = 128 and 304 + 23 = 327.
    EXPECT_EQ(d.childAt(128, 327), d.sbtSenha);

    EXPECT_EQ(d.sbtEnter->Color(), QColor(0x22, 0xDD, 0x64));
    EXPECT_EQ(d.sbtSair->Color(), QColor(0xEE, 0x3E, 0x11));
    EXPECT_EQ(d.sbt5->Color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(d.spbPesqCons->Color(), QColor(0xCC, 0x5B, 0x2C));
    EXPECT_EQ(d.spbPesqCons->Hint(), QStringLiteral("Pesquisar comanda / consumidor"));
    EXPECT_EQ(d.Shape1->penColor(), QColor(0xCC, 0x5B, 0x2C));
    EXPECT_EQ(d.Shape1->penWidth(), 2);
    for (auto* b : {d.spbPesqCons, d.sbtCorrigir, d.sbtEnter, d.sbtSenha, d.sbtSair}) {
        EXPECT_EQ(b->Glyph().size(), QSize(34, 34));
        // The corner pixel stands for the glyph's background, which is painted grey for the
        // disabled state. The enabled corners checked below are not the same shade as their
        // buttons.
        EXPECT_EQ(b->GlyphDisabled().pixelColor(0, 0), QColor(0xCC, 0xCC, 0xCC));
    }
    EXPECT_EQ(d.sbtEnter->Glyph().pixelColor(0, 0), QColor(0x27, 0xAE, 0x60));
    EXPECT_EQ(d.sbtSair->Glyph().pixelColor(0, 0), QColor(0xE7, 0x4C, 0x3C));
}

TEST_F(TecladoTeste, message_table_holds_its_texts_byte_for_byte) {
    auto& d = abre();
    const std::pair<const char*, std::string> kTabela[] = {
        {"VALOR_INVALIDO", "Valor inv\xE1lido."},
        {"Sair", "Sair"},
        {"Corrigir", "Corrigir"},
        {"Consum_Coman", "Informe a comanda"},
        {"NSU_N_INF", "C\xF3" "digo NSU deve ser informado."},
        {"Tel_Inv", "N\xFAmero de telefone inv\xE1lido."},
        {"Tel_Inv_Cel", "N\xFAmero de telefone inv\xE1lido. Formato esperado: (XX) 9 XXXX-XXXX."},
        {"Tel_Inv_DDD", "DDD inv\xE1lido. Informe um c\xF3" "digo de \xE1rea v\xE1lido no Brasil."},
    };
    // Looked up by key, with the texts compared as Windows-1252 bytes.
    for (const auto& [chave, texto] : kTabela)
        EXPECT_EQ(d.msgPadrao->Msg(chave), texto) << chave;
    // The loop proves that the expected entries exist; the count proves that there are no others.
    EXPECT_EQ(d.msgPadrao->Messages.size(), 8u);
}
