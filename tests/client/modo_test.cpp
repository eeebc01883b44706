// The entry mode as set-up decides it, from the caller's arguments and the
// station's reader type alone: no window.

#include "client/ModoTeclado.h"

#include <gtest/gtest.h>

using namespace Cli_Vmk00461;

namespace {

const std::string kComanda = "Informe a comanda";
const std::string kNsu = "C\xF3" "digo NSU";
using T = ModoTeclado::Teclas;

struct CasoModo {
    const char* nome;
    ArgumentosTeclado a;
    std::string tipoProx;
    // The facets expected.
    T teclas;
    bool mascarado, devolveOculto, telefone, celular, nsu, pesquisa, cartao, mfe, semChecagem;
    bool pontoVisivel, tecladoHabilitado;
    std::string cabecalho;
};

ArgumentosTeclado arg(std::string cabecalho, std::string titulo = "Mesa", std::string msgVazio = "V",
                      bool mascarado = false) {
    ArgumentosTeclado a;
    a.cabecalho = std::move(cabecalho);
    a.titulo = std::move(titulo);
    a.msgVazio = std::move(msgVazio);
    a.mascarado = mascarado;
    return a;
}

const CasoModo kCasos[] = {
    //                                                                        teclas        masc   devOc  tel    cel    nsu    pesq   cartao mfe    X      ponto  teclado
    {"plain", arg("Mesa"), "", T::Simples, false, false, false, false, false, false, false, false, false, true, true, "Mesa"},
    {"masked", arg("Senha", "Mesa", "V", true), "", T::Mascarado, true, true, false, false, false, false, false, false, false, false, true, "Senha"},
    {"telephone", arg("Telefone do Consumidor"), "", T::Telefone, false, false, true, false, false, false, false, false, false, true, false, "Telefone do Consumidor"},
    {"mobile marker taken out once", arg("Telefone do -quvo-Consumidor"), "", T::Telefone, false, false, true, true, false, false, false, false, false, true, false, "Telefone do Consumidor"},
    {"second marker stays", arg("A-quvo-B-quvo-"), "", T::Simples, false, false, false, true, false, false, false, false, false, true, true, "AB-quvo-"},
    {"masked wins the keys, telephone still checked", arg("Telefone do Consumidor", "Mesa", "V", true), "", T::Mascarado, true, true, true, false, false, false, false, false, false, false, false, "Telefone do Consumidor"},
    {"NSU turns masking off and hands back the typed value", arg(kNsu, "Mesa", "V", true), "", T::Simples, false, false, false, false, true, false, false, false, false, false, true, kNsu},
    {"comanda prompt: search, no keyboard, no reader for type 8", arg("Comanda", kComanda), "8", T::Simples, false, false, false, false, false, true, false, false, false, true, false, "Comanda"},
    {"comanda prompt with reader 7", arg("Comanda", kComanda), "7", T::Simples, false, false, false, false, false, true, true, false, false, true, false, "Comanda"},
    {"comanda prompt with reader 9, masked", arg("Comanda", kComanda, "V", true), "9", T::Mascarado, true, true, false, false, false, true, true, false, false, false, false, "Comanda"},
    {"reader 07 is no reader", arg("Comanda", kComanda), "07", T::Simples, false, false, false, false, false, true, false, false, false, true, false, "Comanda"},
    {"reader type without the comanda prompt", arg("Mesa"), "7", T::Simples, false, false, false, false, false, false, false, false, false, true, true, "Mesa"},
    {"MFe hides the point key", arg("Valor", "Mesa", "MFe"), "", T::Simples, false, false, false, false, false, false, false, true, false, false, true, "Valor"},
    {"MFe under Filial: keyboard disabled", arg("Filial", "Mesa", "MFe"), "", T::Simples, false, false, false, false, false, false, false, true, false, false, false, "Filial"},
    {"X", arg("Caixa", "Mesa", "X"), "", T::Simples, false, false, false, false, false, false, false, false, true, true, false, "Caixa"},
    {"NSU with the comanda prompt keeps the keyboard", arg(kNsu, kComanda), "", T::Simples, false, false, false, false, true, true, false, false, false, true, true, kNsu},
    {"texts compare byte for byte", arg("filial", "informe a comanda"), "7", T::Simples, false, false, false, false, false, false, false, false, false, true, true, "filial"},
};

} // namespace

TEST(modo_teclado, facets_follow_the_arguments_and_the_reader_type) {
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const ModoTeclado m = ModoTeclado::decide(c.a, kComanda, c.tipoProx);
        EXPECT_EQ(m.teclas, c.teclas);
        EXPECT_EQ(m.mascarado, c.mascarado);
        EXPECT_EQ(m.devolveOculto, c.devolveOculto);
        EXPECT_EQ(m.telefone, c.telefone);
        EXPECT_EQ(m.celular, c.celular);
        EXPECT_EQ(m.nsu, c.nsu);
        EXPECT_EQ(m.pesquisa, c.pesquisa);
        EXPECT_EQ(m.comanda, c.pesquisa) << "the table's text is the literal here";
        EXPECT_EQ(m.cartao, c.cartao);
        EXPECT_EQ(m.mfe, c.mfe);
        EXPECT_EQ(m.semChecagem, c.semChecagem);
        EXPECT_EQ(m.pontoVisivel, c.pontoVisivel);
        EXPECT_EQ(m.tecladoHabilitado, c.tecladoHabilitado);
        EXPECT_EQ(m.cabecalho, c.cabecalho);
    }
}

TEST(modo_teclado, search_follows_the_message_table_text_and_the_reader_the_literal) {
    // A translated table text moves the search button, never the reader.
    const ModoTeclado m = ModoTeclado::decide(arg("Comanda", kComanda), "Enter the tab", "7");
    EXPECT_FALSE(m.pesquisa);
    EXPECT_TRUE(m.comanda);
    EXPECT_TRUE(m.cartao);
    EXPECT_FALSE(m.tecladoHabilitado);
}

TEST(modo_teclado, separators_are_the_two_flags) {
    ArgumentosTeclado a = arg("Mesa");
    EXPECT_FALSE(ModoTeclado::decide(a, kComanda, "").separadores());
    a.virgula = true;
    EXPECT_TRUE(ModoTeclado::decide(a, kComanda, "").separadores());
    a.virgula = false;
    a.ponto = true;
    EXPECT_TRUE(ModoTeclado::decide(a, kComanda, "").separadores());
}
