// The keypad in the operator's language: the module's own texts from its
// catalogue (English, Spanish), byte for byte the written Portuguese with
// pt_BR or a language without a catalogue; the caller's texts never
// translated, and the checks comparing with the untranslated texts.

#include "TecladoTeste.h"

#include "host/dll/TMessages.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"

#include <QLocale>

namespace {

struct Idioma {
    const char* local;
    // What the operator reads, UTF-8: the invalid-value, the "MFe" empty
    // value and the short telephone messages, the footer, the search key's
    // hint and the confirm key's name.
    const char* invalido;
    const char* vazio;
    const char* telefone;
    const char* rodape;
    const char* pesquisa;
    const char* confirmar;
};

const Idioma kPortugues{"", "Valor inválido.", "Valor deve ser informado.", "Número de telefone inválido.",
                        "F1 - Menu Fiscal - Vmk00461", "Pesquisar comanda / consumidor", "Confirmar"};

Idioma portugues(const char* local) {
    Idioma i = kPortugues;
    i.local = local;
    return i;
}

const Idioma kIdiomas[] = {
    portugues("pt_BR"),
    portugues("C"),
    portugues("de_DE"), // no catalogue
    {"en_US", "Invalid value.", "A value must be entered.", "Invalid telephone number.",
     "F1 - Fiscal Menu - Vmk00461", "Search tab / customer", "Confirm"},
    {"es_ES", "Valor no válido.", "Debe ingresar un valor.", "Número de teléfono no válido.",
     "F1 - Menú Fiscal - Vmk00461", "Buscar comanda / consumidor", "Confirmar"},
};

std::string w(const char* utf8) { return zel::utf8ToWin1252(utf8); }

class IdiomaTeste : public TecladoTeste, public ::testing::WithParamInterface<Idioma> {
protected:
    void SetUp() override {
        TecladoTeste::SetUp();
        dll::DefineIdioma(QLocale(QString::fromLatin1(GetParam().local)));
    }
    void TearDown() override {
        dll::DefineIdioma(QLocale::c());
        TecladoTeste::TearDown();
    }
};

} // namespace

TEST_P(IdiomaTeste, the_modules_texts_speak_the_language_and_the_callers_stay) {
    const Idioma& i = GetParam();
    gravaParametros({{"UTILIZAIMPFIS", "true"}});
    Abertura a;
    a.cabecalho = "Comanda";
    a.titulo = "Informe a comanda"; // the caller's prompt, compared untranslated
    a.msgVazio = "Informe um valor, por favor";
    abre(a);
    EXPECT_EQ(dlg().lblCabec->Caption(), "Comanda");
    EXPECT_EQ(dlg().lblTitulo->Caption(), "Informe a comanda");
    EXPECT_TRUE(dlg().spbPesqCons->isVisibleTo(&dlg())) << "the prompt is the comanda one in any language";
    EXPECT_EQ(dlg().lblCodTela->Caption(), w(i.rodape));
    EXPECT_EQ(dlg().spbPesqCons->Hint(), QString::fromUtf8(i.pesquisa));
    EXPECT_EQ(dlg().spbPesqCons->accessibleName(), QString::fromUtf8(i.pesquisa));
    EXPECT_EQ(dlg().sbtEnter->accessibleName(), QString::fromUtf8(i.confirmar));
    EXPECT_EQ(dlg().msgPadrao->Msg("VALOR_INVALIDO"), "Valor inv\xE1lido.") << "the table stays as written";

    respostaAlfa_ = "A1";
    digita("{ENTER}{ALT+T}{ENTER}");
    EXPECT_EQ(mensagens_.textos(), (std::vector<std::string>{"Informe um valor, por favor", w(i.invalido)}));
}

TEST_P(IdiomaTeste, the_checks_messages_in_the_language) {
    const Idioma& i = GetParam();
    Abertura mfe;
    mfe.msgVazio = "MFe";
    abre(mfe);
    digita("{ENTER}");
    Abertura telefone;
    telefone.cabecalho = "Telefone do Consumidor";
    abre(telefone);
    digita("123{ENTER}");
    EXPECT_EQ(mensagens_.textos(), (std::vector<std::string>{w(i.vazio), w(i.telefone)}));
}

INSTANTIATE_TEST_SUITE_P(idiomas, IdiomaTeste, ::testing::ValuesIn(kIdiomas),
                         [](const auto& info) { return std::string(info.param.local); });
