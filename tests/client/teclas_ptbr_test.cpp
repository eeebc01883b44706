// Under the station's pt_BR locale the separator is "," and "1.234" is not a
// number (group separators are refused).

#include "TecladoTeste.h"

#include "client/NumeroLocal.h"

using namespace Cli_Vmk00461;

TEST_F(TecladoTeste, pt_br_types_a_comma_for_every_separator_key) {
    ASSERT_EQ(separadorDecimal(), ',') << "run with LC_ALL=pt_BR.UTF-8";
    Abertura a;
    a.virgula = true;
    abre(a);
    digita("12-5.");
    EXPECT_EQ(display(), "12,5");
    digita("{CLICK:sbtVirgula}");
    EXPECT_EQ(display(), "12,5") << "a second separator changes nothing";
    EXPECT_EQ(dlg().sbtVirgula->text(), QStringLiteral(","));
    EXPECT_EQ(dlg().sbtPonto->text(), QStringLiteral(",")) << "the point key types a comma, and shows it";
}

TEST(numero_local, pt_br_grammar) {
    const std::pair<const char*, bool> kCasos[] = {
        {"12,5", true}, {"12", true}, {"-3", true}, {"1.234", false}, {"12.5", false},
        {"1,2,3", false}, {",", false}, {"-", false}, {"abc", false}, {"inf", false},
    };
    for (const auto& [texto, ok] : kCasos)
        EXPECT_EQ(ehNumero(texto), ok) << texto;
}
