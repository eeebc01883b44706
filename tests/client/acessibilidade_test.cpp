// The keypad as a screen reader meets it: every key named, the display named
// with what it shows as its value, told each time it changes, and never the
// digits of a masked entry.

#include "OuvinteAcessivel.h"
#include "TecladoTeste.h"

#include <map>

using Acessibilidade = TecladoTeste;

TEST_F(Acessibilidade, every_key_has_a_name_and_the_glyph_keys_say_what_they_do) {
    abre();
    EXPECT_EQ(botoesSemNome(&dlg()), std::vector<std::string>{});
    const std::map<std::string, QString> nomes = {
        {"sbtCorrigir", "Corrigir"},
        {"sbtEnter", "Confirmar"},
        {"sbtSair", "Cancelar"},
        {"sbtSenha", QString::fromUtf8("Teclado alfanumérico")},
        {"spbPesqCons", "Pesquisar comanda / consumidor"},
        {"sbtPonto", "Ponto"},
        {"sbtVirgula", QString::fromUtf8("Vírgula")},
        {"sbt0", "0"},
        {"sbt9", "9"},
    };
    for (const auto& [nome, esperado] : nomes) {
        auto* tecla = dlg().findChild<QWidget*>(QString::fromStdString(nome));
        ASSERT_NE(tecla, nullptr) << nome;
        EXPECT_EQ(textoAcessivel(tecla, QAccessible::Name), esperado) << nome;
    }
}

TEST_F(Acessibilidade, the_display_tells_what_it_shows_and_never_a_masked_value) {
    struct Caso { bool mascarado; std::vector<QString> valores; };
    for (const Caso& c : {Caso{false, {"1", "12", "1"}}, Caso{true, {"*", "**", "*"}}}) {
        OuvinteAcessivel ouvinte;
        Abertura a;
        a.mascarado = c.mascarado;
        abre(a);
        digita("12{BS}");
        QWidget* info = dlg().findChild<QWidget*>("lblInfo");
        EXPECT_EQ(textoAcessivel(info, QAccessible::Name), "Valor digitado");
        EXPECT_EQ(textoAcessivel(info, QAccessible::Value), c.valores.back());
        EXPECT_EQ(ouvinte.valores(info), c.valores) << "masked " << c.mascarado;
    }
}
