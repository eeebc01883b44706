// The value's logic without a widget: keys by entry mode, one separator,
// the confirm checks in their order and what each refusal clears.

#include "client/EntradaTeclado.h"

#include <gtest/gtest.h>

using namespace Cli_Vmk00461;
using Recusa = EntradaTeclado::Recusa;

namespace {

ModoTeclado modo(std::string cabecalho, std::string msgVazio = "V", bool mascarado = false,
                 bool separadores = true) {
    ArgumentosTeclado a;
    a.cabecalho = std::move(cabecalho);
    a.titulo = "Mesa";
    a.msgVazio = std::move(msgVazio);
    a.mascarado = mascarado;
    a.virgula = separadores;
    return ModoTeclado::decide(a, "Informe a comanda", "");
}

// Types each character as a key under the separator ','; '#' stands for
// the comma key, '<' for backspace.
void digita(EntradaTeclado& e, const std::string& teclas) {
    for (char c : teclas) {
        if (c == '#')
            e.separador(',');
        else if (c == '<')
            e.apaga();
        else
            e.digita(c, ',');
    }
}

} // namespace

TEST(entrada_teclado, one_separator_whichever_key_typed_it) {
    const ModoTeclado m = modo("Mesa");
    const std::pair<const char*, const char*> kCasos[] = {
        {"1#2#3", "1,23"}, {"1-2.3", "1,23"}, {"##", ","}, {"1#<#", "1,"}, {"1,#", "1,"},
    };
    for (const auto& [teclas, display] : kCasos) {
        EntradaTeclado e(m, 10, "");
        digita(e, teclas);
        EXPECT_EQ(e.display(), display) << teclas;
    }
    EntradaTeclado e(m, 10, "");
    EXPECT_EQ(e.digita('-', ','), ',') << "the key comes back as the separator typed";
    EXPECT_EQ(e.digita('.', ','), 0) << "and as 0 once one is there";
}

TEST(entrada_teclado, keys_by_mode) {
    const ModoTeclado simples = modo("Mesa"), mascarado = modo("Senha", "V", true),
                      telefone = modo("Telefone do Consumidor");
    EntradaTeclado s(simples, 3, "");
    digita(s, "1234");
    EXPECT_EQ(s.display(), "123");
    EntradaTeclado m(mascarado, 4, "AB");
    digita(m, "12<3");
    EXPECT_EQ(m.display(), "AB**");
    EXPECT_EQ(m.oculto(), "13");
    EntradaTeclado t(telefone, 11, "tel");
    digita(t, "1133334444");
    EXPECT_EQ(t.display(), "(11)3333-4444");
    digita(t, "<");
    EXPECT_EQ(t.display(), "11333-3444");
    EXPECT_EQ(t.telefone(), "113333444");
}

TEST(entrada_teclado, confirm_checks_in_their_order) {
    struct Caso {
        const char* nome;
        ModoTeclado m;
        std::string inicial;
        bool deCartao;
        Recusa recusa;
        std::string valor;
    };
    const Caso kCasos[] = {
        {"empty", modo("Mesa"), "", false, Recusa::Vazio, ""},
        {"not a number", modo("Mesa"), "1,,", false, Recusa::NaoNumero, ""},
        {"a card's identifier skips the number check", modo("Mesa"), "04A1", true, Recusa::Nenhuma, "04A1"},
        {"MFe skips it", modo("Mesa", "MFe"), "abc", false, Recusa::Nenhuma, "abc"},
        {"X skips both", modo("Mesa", "X"), "", false, Recusa::Nenhuma, ""},
        {"X under NSU still needs a code", modo("C\xF3" "digo NSU", "X"), "", false, Recusa::NsuVazio, ""},
        {"masked takes the hidden value", modo("Senha", "V", true), "**", false, Recusa::Nenhuma, ""},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        EntradaTeclado e(c.m, 10, c.inicial);
        EXPECT_EQ(e.confere(c.deCartao), c.recusa);
        EXPECT_EQ(e.confirmado(), c.recusa == Recusa::Nenhuma);
        if (c.recusa == Recusa::Nenhuma)
            EXPECT_EQ(e.valor(), c.valor);
    }
}

TEST(entrada_teclado, refusals_clear_what_they_name) {
    const ModoTeclado m = modo("Senha", "V", true);
    EntradaTeclado e(m, 10, "");
    digita(e, "12");
    e.limpa(Recusa::NsuVazio);
    EXPECT_EQ(e.oculto(), "12") << "the NSU refusal clears nothing";
    e.limpa(Recusa::NaoNumero);
    EXPECT_EQ(e.display(), "");
    EXPECT_EQ(e.oculto(), "");

    const ModoTeclado t = modo("Telefone do -quvo-Consumidor");
    EntradaTeclado tel(t, 12, "");
    digita(tel, "20987654321");
    ASSERT_EQ(tel.confere(false), Recusa::Nenhuma);
    EXPECT_EQ(tel.confereTelefone(), Recusa::TelefoneDdd);
    EXPECT_STREQ(chaveTelefone(Recusa::TelefoneDdd), "Tel_Inv_DDD");
    tel.limpa(Recusa::TelefoneDdd);
    EXPECT_EQ(tel.display(), "");
    EXPECT_EQ(tel.telefone(), "");
    digita(tel, "11987654321");
    ASSERT_EQ(tel.confere(false), Recusa::Nenhuma);
    EXPECT_EQ(tel.confereTelefone(), Recusa::Nenhuma);
    EXPECT_EQ(tel.valor(), "11987654321") << "the bare digits, not the display";
}

TEST(entrada_teclado, cancel_and_the_value_handed_back) {
    const ModoTeclado mascarado = modo("Senha", "V", true), mfe = modo("Valor", "MFe"),
                      telefone = modo("Telefone do Consumidor");
    EntradaTeclado m(mascarado, 10, "");
    digita(m, "12");
    EXPECT_EQ(m.cancela(), Recusa::Nenhuma);
    EXPECT_EQ(m.retorno(), "12") << "masked entry hands back what was typed, even on cancel";
    EntradaTeclado f(mfe, 10, "");
    EXPECT_EQ(f.cancela(), Recusa::CancelaMfe);
    EXPECT_EQ(f.retorno(), "0");
    EntradaTeclado t(telefone, 10, "");
    t.cancela();
    EXPECT_EQ(t.retorno(), "");
}

TEST(entrada_teclado, a_card_read_in_masked_entry_stands_in_the_hidden_value) {
    const ModoTeclado m = modo("Comanda", "V", true);
    EntradaTeclado e(m, 4, "");
    e.leCartao("04A1B2C3D4E5F69000");
    EXPECT_EQ(e.display(), "04A1B2C3D4E5F69000") << "shown whole, past the length";
    ASSERT_EQ(e.confere(true), Recusa::Nenhuma);
    e.tomaComanda("321");
    EXPECT_EQ(e.retorno(), "321");
    e.limpaCartao();
    EXPECT_FALSE(e.confirmado());
    EXPECT_EQ(e.oculto(), "");
}
