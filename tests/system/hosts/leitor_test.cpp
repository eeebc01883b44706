// A comanda prompt nested inside another (both with the station's card
// reader) on the run's pcscd with its virtual reader: the inner prompt
// neither frees nor hears the outer's reader, which is closed while the
// inner is open and opened again after.

#include "Hospedeiro.h"

#include <QTimer>

TEST_F(Hospedeiro, a_nested_comanda_prompt_sets_the_outer_reader_aside_and_gives_it_back) {
    gravaParametros({{"IDTIPOPROX", "9"}, {"CDFILIAL", "0001"}});
    abreJanela();
    const Chamada comanda{"Comanda", "Informe a comanda", "Informe a comanda."};
    void* leitorExterno = nullptr;
    bool abertoNoExterno = false, externoAbertoNoInterno = true, abertoDepois = false;
    void* leitorNoInterno = nullptr;
    void* leitorDepois = nullptr;
    bool interno = true;
    quandoAbrir([&](QDialog* externo) {
        leitorExterno = *m.cartaoMifare;
        abertoNoExterno = leitorExterno && m.leitorAberto(leitorExterno);
        QTimer::singleShot(0, [&, externo] {
            quandoAbrir([&](QDialog* in) {
                leitorNoInterno = *m.cartaoMifare;
                externoAbertoNoInterno = leitorExterno && m.leitorAberto(leitorExterno);
                digita(in, QString(), Qt::Key_Escape);
            });
            std::string v = "antes";
            interno = chama(v, comanda);
            leitorDepois = *m.cartaoMifare;
            abertoDepois = leitorDepois && m.leitorAberto(leitorDepois);
            digita(externo, "7", Qt::Key_Return);
        });
    });
    std::string valor = "antes";
    const bool confirmado = chama(valor, comanda);
    ASSERT_NE(leitorExterno, nullptr);
    ASSERT_TRUE(abertoNoExterno) << "the outer prompt found no reader: does the run's pcscd "
                                    "with the virtual reader answer?";
    EXPECT_FALSE(interno);
    EXPECT_NE(leitorNoInterno, nullptr) << "the inner prompt has a reader of its own";
    EXPECT_NE(leitorNoInterno, leitorExterno);
    EXPECT_FALSE(externoAbertoNoInterno) << "the outer reader is closed while the inner is open";
    EXPECT_EQ(leitorDepois, leitorExterno) << "the global is given back to the outer's reader";
    EXPECT_TRUE(abertoDepois) << "and it is open again";
    EXPECT_TRUE(confirmado);
    EXPECT_EQ(valor, "7");
    EXPECT_EQ(*m.cartaoMifare, nullptr);
}
