// The host's dialogs as a screen reader meets them: every button named, the
// alphanumeric keyboard's text a display with a value that never shows what
// a masked entry hides.

#include "OuvinteAcessivel.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/TRotulo.h"
#include "host/wbn/TfrmPesquisa.h"
#include "host/wbn/TfrmTecladoAlfa.h"
#include "platform/cds/TClientDataSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds the button by object name among all descendants of the dialog. ASSERT_NE returns from this
// helper alone, so after a missing button the calling test goes on and its later value checks run
// without that click.
void clica(QWidget* w, const char* nome) {
    auto* b = w->findChild<QWidget*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(acessibilidade, every_button_of_the_host_dialogs_has_a_name) {
    zel::FieldDef nome;
    nome.name = "NMCONSUMIDOR";
    nome.size = 1;
    nome.varying = true;
    nome.width = 20;
    zel::DataPacketBuilder b({nome});
    b.addRow();
    // The name is given as a single Latin-1 byte for the accented letter; the hex escape ends
    // there because the following 'o' is not a hex digit.
    b.setBytes(0, "Jo\xE3o");
    zel::TClientDataSet cds("cdsConsComan");
    cds.SetData(b.finish());
    Pkg_Wbn00738::TfrmPesquisa pesquisa(&cds, 0x002C5BCC, 0x00F0F0F0, 0x00602010, 0x00FFFFFF);
    Pkg_Wbn00738::TfrmTecladoAlfa alfa("", false);
    dll::MensagemInfo info;
    info.texto = "Valor inv\xE1lido.";
    dll::CaixaMensagem caixa(info);
    // Comparing with an empty list makes a failure print the entries found, and the object name
    // tells which dialog they belong to.
    for (QWidget* w : std::initializer_list<QWidget*>{&pesquisa, &alfa, &caixa})
        EXPECT_EQ(botoesSemNome(w), std::vector<std::string>{}) << w->objectName().toStdString();
    EXPECT_EQ(textoAcessivel(alfa.findChild<QWidget*>("btnApaga"), QAccessible::Name), "Apagar");
    EXPECT_EQ(textoAcessivel(pesquisa.findChild<QWidget*>("btnApaga"), QAccessible::Name), "Apagar");
    EXPECT_EQ(textoAcessivel(pesquisa.findChild<QLineEdit*>("edtFiltro"), QAccessible::Name), "Filtro");
}

TEST(acessibilidade, the_keyboard_text_is_a_display_that_never_tells_a_masked_entry) {
    struct Caso { bool mascarado; std::vector<QString> valores; };
    // A, B and then btnApaga give one value per click: "A", "AB", "A" in clear, and "*", "**", "*"
    // when masked.
    for (const Caso& c : {Caso{false, {"A", "AB", "A"}}, Caso{true, {"*", "**", "*"}}}) {
        OuvinteAcessivel ouvinte;
        Pkg_Wbn00738::TfrmTecladoAlfa alfa("", c.mascarado);
        alfa.show();
        for (const char* k : {"btnA", "btnB", "btnApaga"})
            clica(&alfa, k);
        QLabel* texto = alfa.lblTexto;
        EXPECT_EQ(textoAcessivel(texto, QAccessible::Name), "Texto digitado");
        EXPECT_EQ(textoAcessivel(texto, QAccessible::Value), c.valores.back());
        // The whole sequence is compared, since a letter told briefly before its asterisk would
        // escape the check of the final value above.
        EXPECT_EQ(ouvinte.valores(texto), c.valores) << "masked " << c.mascarado;
    }
}

TEST(acessibilidade, a_long_text_is_told_whole_though_its_start_is_cut_off_on_screen) {
    OuvinteAcessivel ouvinte;
    const std::string longo(60, 'W');
    Pkg_Wbn00738::TfrmTecladoAlfa alfa(longo, false);
    alfa.show();
    clica(&alfa, "btnX");
    // The value must hold all 61 characters, the 60 given at construction and the X clicked.
    EXPECT_EQ(textoAcessivel(alfa.lblTexto, QAccessible::Value), QString::fromStdString(longo + "X"));
}
