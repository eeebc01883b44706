// The fiscal menu routine of the sibling package.

#include "GravadorMensagens.h"

#include "host/wbn/Rotinas.h"

#include <gtest/gtest.h>

using namespace Pkg_Wbn00738;

// Runs RelFiscais with no menu registered, with a menu given through RegistraMenuFiscal, and with
// the routine variable itself swapped. Both the registration and the variable outlast a test, so a
// test that changes one puts it back before it ends.
TEST(rel_fiscais, without_a_menu_tells_the_operator_none_is_available) {
    GravadorMensagens gravador;
    RegistraMenuFiscal({});
    RelFiscais();
    ASSERT_EQ(gravador.mensagens().size(), 1u);
    const dll::MensagemInfo& m = gravador.mensagens()[0];
    EXPECT_EQ(m.texto, "Nenhum menu fiscal dispon\xEDvel.");
    EXPECT_EQ(m.tipo, dll::tmAviso);
    EXPECT_EQ(m.titulo, "");
    EXPECT_EQ(m.opcao1, "N");
    EXPECT_EQ(m.opcao2, "N");
    EXPECT_EQ(m.idEsquema, "");
    EXPECT_EQ(m.tempo, 0);
}

TEST(rel_fiscais, opens_the_menu_the_host_registered) {
    GravadorMensagens gravador;
    int aberturas = 0;
    RegistraMenuFiscal([&] { ++aberturas; });
    RelFiscais();
    RelFiscais();
    // The registered lambda holds a reference to the local aberturas, so it must be dropped before
    // this test returns.
    RegistraMenuFiscal({});
    EXPECT_EQ(aberturas, 2);
    EXPECT_TRUE(gravador.mensagens().empty());
}

TEST(rel_fiscais, the_routine_variables_hold_the_package_dialogs_and_can_be_replaced) {
    const TRelFiscais padrao = RelFiscais;
    ASSERT_TRUE(RelFiscais && Pesquisa && TecladoAlfaNumerico);
    int minhas = 0;
    RelFiscais = [&] { ++minhas; };
    RelFiscais();
    RelFiscais = padrao;
    EXPECT_EQ(minhas, 1);
    // target gives a pointer only when the stored callable is exactly a plain function pointer; a
    // lambda would give null.
    EXPECT_NE(RelFiscais.target<void (*)()>(), nullptr);
    EXPECT_EQ(*RelFiscais.target<void (*)()>(), &RelFiscaisPadrao);
}
