// Every text of the message box, the pick list and the alphanumeric
// keyboard reads at WCAG 2.1 AA: 4.5:1, or 3:1 for large text (18 pt, or
// 14 pt bold). The contrast is measured on what each widget paints: the
// colour most of its area takes is the background, the pixel farthest from
// it the text.

#include "ModalTeste.h"

#include "host/dll/Aparencia.h"
#include "host/dll/CaixaMensagem.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/wbn/TfrmPesquisa.h"
#include "host/wbn/TfrmTecladoAlfa.h"
#include "platform/cds/TClientDataSet.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

using namespace dll;

namespace {

double contrasteNaImagem(const QImage& img, const QRect& area) {
    std::map<QRgb, int> conta;
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++conta[img.pixel(x, y) | 0xFF000000u];
    if (conta.empty())
        return 0;
    QRgb fundo = conta.begin()->first;
    for (const auto& [cor, n] : conta)
        if (n > conta[fundo])
            fundo = cor;
    double melhor = 1;
    for (const auto& [cor, n] : conta)
        melhor = std::max(melhor, Contraste(QColor(fundo), QColor(cor)));
    return melhor;
}

double minimoPara(const QFont& f) {
    const double pontos = f.pixelSize() > 0 ? f.pixelSize() * 0.75 : f.pointSizeF();
    return (pontos >= 18 || (f.bold() && pontos >= 14)) ? 3.0 : 4.5;
}

// The widget as painted, inside its window, and the contrast of its text.
void confere(QWidget* w, const QFont& fonte, const std::string& onde, QRect area = {}) {
    ASSERT_NE(w, nullptr) << onde;
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double c = contrasteNaImagem(img, area.isValid() ? area : img.rect());
    EXPECT_GE(c, minimoPara(fonte)) << onde;
}

void confereBotao(QWidget* janela, const char* nome, const std::string& onde) {
    auto* b = janela->findChild<TBlendedBitBtn*>(nome);
    ASSERT_NE(b, nullptr) << onde << " " << nome;
    confere(b, b->font(), onde + " " + nome);
}

void confereRotulo(QWidget* janela, const char* nome, const std::string& onde) {
    auto* l = janela->findChild<TRotulo*>(nome);
    ASSERT_NE(l, nullptr) << onde << " " << nome;
    confere(l, l->fonte(), onde + " " + nome);
}

zel::FieldDef campoTexto(const char* nome) {
    zel::FieldDef f;
    f.name = nome;
    f.type = zel::FieldType::String;
    f.size = 1;
    f.varying = true;
    f.width = 12;
    return f;
}

} // namespace

TEST(contraste, message_box_of_every_kind) {
    for (TTipoMsg tipo : {tmInformacao, tmConfirmacao, tmAviso, tmErro}) {
        const std::string onde = "kind " + std::to_string(int(tipo));
        CaixaMensagem caixa(MensagemInfo{"Verifique a conex\xE3o com o servidor e tente novamente.", "", "N", "N",
                                         tipo, "", "002", 0, nullptr, "timeout 0x2A", "getConsComan"});
        caixa.show();
        QTest::mouseClick(caixa.btnDetalhes, Qt::LeftButton);
        ASSERT_TRUE(caixa.lblDetalhe->isVisible());
        confereRotulo(&caixa, "lblTitulo", onde);
        confereRotulo(&caixa, "lblMensagem", onde);
        confereRotulo(&caixa, "lblDetalhe", onde);
        confereBotao(&caixa, "btnOk", onde);
        confereBotao(&caixa, "btnDetalhes", onde);
    }
}

TEST(contraste, pick_list_and_keyboard_with_the_stations_colours) {
    zel::DataPacketBuilder b({campoTexto("DSCOMANDA"), campoTexto("NMCONSUMIDOR")});
    for (const char* c : {"12", "345", "6789"}) {
        b.addRow();
        b.setBytes(0, c);
        b.setBytes(1, "Maria Souza");
    }
    zel::TClientDataSet cds("cdsConsComan");
    cds.SetData(b.finish());
    // Colours 0x00BBGGRR: the demo station's, a mid grey and blue that sit
    // where neither black nor white reads well, and none at all (no file).
    struct Cores { int c1, c2, c3, c5; };
    for (const Cores& k : {Cores{0x002C5BCC, 0x00E0F0E0, 0x00602010, 0x00FFFFFF},
                           Cores{0x00808080, 0x00767676, 0x00D07030, 0x00404040}, Cores{0, 0, 0, 0}}) {
        const std::string onde = "colours " + std::to_string(k.c1) + "/" + std::to_string(k.c3);
        Pkg_Wbn00738::TfrmPesquisa f(&cds, k.c1, k.c2, k.c3, k.c5);
        f.show();
        QCoreApplication::processEvents();
        QTableView* g = f.grdPesquisa;
        // Row 0 is the cursor's, then an even and an odd row.
        for (int linha = 0; linha < 3; ++linha)
            confere(g->viewport(), g->font(), onde + " row " + std::to_string(linha),
                    g->visualRect(g->model()->index(linha, 1)));
        QHeaderView* h = g->horizontalHeader();
        confere(h, h->font(), onde + " header", QRect(h->sectionViewportPosition(1), 0, h->sectionSize(1), h->height()));
        // Without the text cursor, which would stand for the text.
        f.edtFiltro->clearFocus();
        confere(f.edtFiltro, f.edtFiltro->font(), onde + " placeholder");
        for (const char* tecla : {"btnA", "btn1", "btnEspaco", "btnLimpa", "btnConfirma", "btnCancela"})
            confereBotao(&f, tecla, onde);
        f.edtFiltro->setText("Maria");
        f.edtFiltro->clearFocus();
        confere(f.edtFiltro, f.edtFiltro->font(), onde + " filter");
        f.edtFiltro->setText("zzz");
        QCoreApplication::processEvents();
        confereRotulo(&f, "lblVazio", onde);
    }

    Pkg_Wbn00738::TfrmTecladoAlfa teclado("Maria", false);
    teclado.show();
    confereRotulo(&teclado, "lblTexto", "keyboard");
    for (const char* tecla : {"btnA", "btn1", "btnEspaco", "btnConfirma", "btnCancela"})
        confereBotao(&teclado, tecla, "keyboard");
}
