// Telephone entry: the formatting of the digits, the checks at confirm and
// the bare digits handed back.

#include "TecladoTeste.h"

#include "client/Telefone.h"

using namespace Cli_Vmk00461;

TEST(telefone, formats_by_digit_count) {
    // The expected texts show one leading zero dropped before the digits are counted: 011987654321
    // becomes 11 digits, hence (11)98765-4321. Only one goes: 0011987654321 leaves the 12 digits
    // 011987654321, split 2-2-4-4 into 01(19)8765-4321. Counts without a layout, such as 7 or 14,
    // come back as plain digits.
    const std::pair<const char*, const char*> kCasos[] = {
        {"", ""},
        {"abc", ""},
        {"0", ""},
        {"98765432", "9876-5432"},
        {"998765432", "99876-5432"},
        {"1133334444", "(11)3333-4444"},
        {"11987654321", "(11)98765-4321"},
        {"551133334444", "55(11)3333-4444"},
        {"5511987654321", "55(11)98765-4321"},
        {"01133334444", "(11)3333-4444"},
        {"0011987654321", "01(19)8765-4321"},
        {"(11) 98765-4321", "(11)98765-4321"},
        {"1234567", "1234567"},
        {"12345678901234", "12345678901234"},
        {"011987654321", "(11)98765-4321"},
    };
    for (const auto& [entrada, saida] : kCasos)
        EXPECT_EQ(formataTelefone(entrada), saida) << entrada;
}

TEST(telefone, sixty_seven_area_codes) {
    int validos = 0;
    for (int d = 0; d <= 99; ++d)
        validos += dddValido(d);
    // The total guards the codes that neither list below names: one wrongly added or dropped
    // changes the sum while both lists still pass.
    EXPECT_EQ(validos, 67);
    for (int d : {11, 19, 21, 22, 24, 27, 28, 31, 35, 37, 38, 41, 49, 51, 53, 55, 61, 69, 71,
                  73, 75, 77, 79, 81, 89, 91, 99})
        EXPECT_TRUE(dddValido(d)) << d;
    for (int d : {0, 1, 10, 20, 23, 25, 26, 29, 30, 36, 39, 40, 50, 52, 56, 60, 70, 72, 76, 78,
                  80, 90})
        EXPECT_FALSE(dddValido(d)) << d;
}

namespace {

const std::string kInv = "N\xFAmero de telefone inv\xE1lido.";
const std::string kInvCel = "N\xFAmero de telefone inv\xE1lido. Formato esperado: (XX) 9 XXXX-XXXX.";
// The literal is split after \xF3 because a hex escape takes in every hex digit that follows, and
// the d of "digo" is one.
const std::string kInvDdd = "DDD inv\xE1lido. Informe um c\xF3" "digo de \xE1rea v\xE1lido no Brasil.";

struct CasoTelefone {
    bool celular;
    std::string digitos;
    std::string falha; // the message, or "" when it passes
};

// At confirm no leading zero is dropped: 01198765432 counts as 11 digits with area code 01. Its
// third digit is not 9 either, yet the area-code message is expected, so that check must come
// before the one on the 9.
const CasoTelefone kCasos[] = {
    {true, "11987654321", ""},
    {true, "1198765432", kInvCel},
    {true, "20987654321", kInvDdd},
    {true, "11887654321", kInvCel},
    {true, "01198765432", kInvDdd},
    {true, "011987654321", kInvCel},
    {false, "33334444", ""},
    {false, "3334444", kInv},
    {false, "00000000", ""},
    {false, "01133334444", ""},
};

} // namespace

TEST_F(TecladoTeste, telephone_checks_at_confirm) {
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.digitos);
        mensagens_.limpa();
        Abertura a;
        a.cabecalho = c.celular ? "Telefone do Consumidor-quvo-" : "Telefone do Consumidor";
        // Leaves room for the longest case, 12 digits. Cut to 11, 011987654321 would become
        // 01198765432 and draw the area-code message instead.
        a.tamanho = 13;
        abre(a);
        digita(c.digitos + "{ENTER}");
        if (c.falha.empty()) {
            EXPECT_TRUE(mensagens_.mensagens().empty());
            EXPECT_TRUE(privado(dlg()).fechando());
            EXPECT_EQ(campos().stValor, c.digitos) << "the bare digits as typed";
        } else {
            ASSERT_EQ(mensagens_.mensagens().size(), 1u);
            EXPECT_EQ(mensagens_.mensagens()[0].texto, c.falha);
            EXPECT_EQ(int(mensagens_.mensagens()[0].tipo), 3);
            EXPECT_EQ(mensagens_.mensagens()[0].idEsquema, "");
            EXPECT_FALSE(privado(dlg()).fechando());
            EXPECT_EQ(display(), "");
            EXPECT_EQ(campos().stTelefone, "");
            digita("5");
            EXPECT_EQ(display(), "5") << "the next digit starts a new number";
        }
    }
}

TEST_F(TecladoTeste, telephone_initial_text_is_never_returned) {
    Abertura a;
    a.cabecalho = "Telefone do Consumidor";
    // These eight digits pass when typed, as in kCasos, so the refusal shows that confirm does not
    // count the initial text as entry.
    a.info = "33334444";
    abre(a);
    digita("{ENTER}");
    EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{kInv});
    EXPECT_FALSE(privado(dlg()).fechando());
}

TEST_F(TecladoTeste, masked_telephone_refuses_every_confirm) {
    Abertura a;
    a.cabecalho = "Telefone do Consumidor";
    // The mask alone makes the difference: the same digits typed without it are accepted.
    a.mascarado = true;
    abre(a);
    digita("33334444{ENTER}");
    EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{kInv});
    EXPECT_EQ(campos().stTelefone, "");
    EXPECT_FALSE(privado(dlg()).fechando());
}

TEST_F(TecladoTeste, telephone_with_x_refuses_the_empty_number_by_its_check) {
    Abertura a;
    a.cabecalho = "Telefone do Consumidor-quvo-";
    // The message expected below is the mobile check's own, so this text must not replace it.
    a.msgVazio = "X";
    abre(a);
    digita("{ENTER}");
    EXPECT_EQ(mensagens_.textos(), std::vector<std::string>{kInvCel});
}
