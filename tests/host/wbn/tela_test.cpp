// The pick list, the alphanumeric keyboard, the message box and the fiscal
// menu open inside the screen, every button within reach, at scale 1 and
// 1.5 on a 1024x768 screen and 2 on 1280x1024; at scale 1 every column of
// the comanda list stands whole in the list, in each catalogued language.
//
// Each screen is a process of its own: the offscreen platform takes its
// screen from a configuration file, and the scale is read at start.

#include "GravadorMensagens.h"
#include "ModalTeste.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/Mensagem.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Trad.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TfrmPesquisa.h"
#include "host/wbn/TfrmTecladoAlfa.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Starts this same executable again for each of three screens and measures the host's windows
// inside that new process. The parent test writes the screen size to a configuration file and
// passes the file, the scale and ZEL_TELA_FILHO in the environment, all before the child starts.
// The variable tells the two roles apart: the measuring test skips itself without it, and the
// starting test skips itself with it. Failures in the child come back to the parent as its exit
// code and its printed output.
bool filho() { return qEnvironmentVariableIsSet("ZEL_TELA_FILHO"); }

// The window and each of its buttons inside the screen's available area.
void confereNaTela(QWidget* janela, const std::string& onde) {
    // Both rectangles are in global, scaled coordinates, and frameGeometry counts any window frame
    // too. A 1280x1024 screen at scale 2 leaves only 640x512 to fit in.
    const QRect tela = janela->screen()->availableGeometry();
    const QRect quadro = janela->frameGeometry();
    EXPECT_TRUE(tela.contains(quadro)) << onde << ": window " << quadro.x() << "," << quadro.y() << " "
                                       << quadro.width() << "x" << quadro.height() << " on "
                                       << tela.width() << "x" << tela.height();
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
        // A hidden button cannot be pressed and may hold a position from no current layout, so it
        // is not measured.
        if (!b->isVisible())
            continue;
        // A button's own position is relative to its parent, so its corner is mapped to global
        // coordinates before it is compared with the screen.
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(tela.contains(r)) << onde << ": " << b->objectName().toStdString() << " off the screen";
    }
}

// A key may shrink to fit the screen, but never below its designed size on
// the glass (in device pixels).
void confereTecla(QWidget* janela, QSize projetada, const std::string& onde) {
    auto* tecla = janela->findChild<QWidget*>("btnA");
    // A fatal assertion leaves only this helper; the calling callback goes on and still closes its
    // window.
    ASSERT_NE(tecla, nullptr) << onde;
    const double escala = janela->screen()->devicePixelRatio();
    // Widget sizes are logical, so they are multiplied by the scale. The half pixel allows for
    // rounding: for a designed width of 56 at scale 1.5, a key 37 wide gives 55.5 and passes,
    // while 36 gives 54 and fails.
    EXPECT_GE(tecla->width() * escala + 0.5, projetada.width()) << onde;
    EXPECT_GE(tecla->height() * escala + 0.5, projetada.height()) << onde;
    // At scale 1 shrinking is not accepted either: the key must have exactly its designed size.
    if (escala == 1) {
        EXPECT_EQ(tecla->size(), projetada) << onde;
    }
}

// The comanda list as the keypad declares it, its labels in the language
// in use.
struct ListaDeComandas {
    ListaDeComandas() {
        struct Campo { const char* nome; int tamanho; const char* rotulo; int largura; bool visivel; };
        const Campo campos[] = {
            {"CDCLIENTE", 21, "", 21, false},           {"CDCONSUMIDOR", 21, "Código", 21, true},
            {"NMCONSUMIDOR", 50, "Nome", 25, true},     {"CDIDCONSUMID", 21, "Crachá", 21, true},
            {"CDEXCONSUMID", 21, "", 21, false},        {"NRCPFRESPCON", 11, "CPF", 11, true},
            {"NRRGCONSUMID", 20, "Identidade", 20, true}, {"DSCOMANDA", 50, "Nr. Comanda", 50, true},
            {"CDTIPOCONS", 2, "Tipo", 2, true},
        };
        // Each column is described twice, as a persistent field with label and display width and
        // as a packet definition with the data width. Both come from the same row of campos, and
        // setBytes below addresses columns by that order.
        std::vector<zel::FieldDef> defs;
        for (const Campo& c : campos) {
            // The label is translated once, here, so the language must be chosen before the list
            // is built. An empty label stays empty and is not looked up.
            const std::string rotulo = *c.rotulo ? dll::TextoTraduzido("TfrmTecladoGenerico", c.rotulo) : "";
            cds.AddPersistentField({c.nome, zel::FieldType::String, c.tamanho, rotulo, c.largura, c.visivel});
            zel::FieldDef f;
            f.name = c.nome;
            f.type = zel::FieldType::String;
            f.size = 1;
            f.varying = true;
            f.width = c.tamanho;
            defs.push_back(f);
        }
        zel::DataPacketBuilder b(defs);
        for (int i = 1; i <= 60; ++i) {
            b.addRow();
            for (std::size_t c = 0; c < defs.size(); ++c)
                b.setBytes(c, std::to_string(i * 7919));
            // Columns 2 and 7, NMCONSUMIDOR and DSCOMANDA, replace their numbers with long text.
            // The name runs well past its display width of 25, so the list has to cope with values
            // that do not fit. Reordering campos would break these indexes.
            b.setBytes(2, "Maria Aparecida dos Santos Concei\xE7\xE3o Albuquerque " + std::to_string(i));
            b.setBytes(7, "COMANDA-MUITO-LONGA-" + std::to_string(i) + "-DA-MESA-DO-TERRACO");
        }
        cds.SetData(b.finish());
    }
    // Member initializers run before the constructor body, so the data set already exists when the
    // constructor fills it.
    zel::TClientDataSet cds{"cdsConsComan"};
};

} // namespace

// Run in a process of its own by the test below, on the screen it sets.
TEST(tela_filho, every_window_inside_the_screen) {
    if (!filho())
        GTEST_SKIP() << "run by windows_fit_each_screen in a process of its own";
    // This compares the exact text the parent passes, so "1.5" and "2" leave out the column
    // checks.
    const bool escala1 = qEnvironmentVariable("QT_SCALE_FACTOR") == "1";
    for (const QLocale& idioma : {QLocale(QLocale::Portuguese, QLocale::Brazil),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Spanish, QLocale::Spain)}) {
        // The language comes before the list and the windows, which take their texts from it.
        dll::DefineIdioma(idioma);
        const std::string onde = idioma.name().toStdString();
        ListaDeComandas lista;
        quandoModal([&](QWidget* w) {
            confereNaTela(w, onde + " pick list");
            confereTecla(w, QSize(52, 48), onde + " pick list");
            auto* g = w->findChild<QTableView*>("grdPesquisa");
            if (escala1) {
                // Every visible column whole in the list, no sideways scroll.
                const QHeaderView* h = g->horizontalHeader();
                for (int c = 0; c < h->count(); ++c) {
                    EXPECT_GE(h->sectionViewportPosition(c), 0) << onde << " column " << c;
                    EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), g->viewport()->width())
                        << onde << " column " << c << " ("
                        << g->model()->headerData(c, Qt::Horizontal).toString().toStdString() << ")";
                    const QString rotulo = g->model()->headerData(c, Qt::Horizontal).toString();
                    // A column may lie wholly inside the list and still be too narrow for its
                    // translated heading, so the heading's width is measured as well.
                    EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(rotulo))
                        << onde << " label cut: " << rotulo.toStdString();
                }
                // A scroll bar maximum of 0 means there is nothing to scroll to sideways.
                EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0) << onde;
                EXPECT_EQ(g->textElideMode(), Qt::ElideRight);
            }
            // Escape closes the window; without it the Pesquisa call below would not return.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        Pkg_Wbn00738::Pesquisa(&lista.cds, 0, "N", 0x002C5BCC, 0x00E0F0E0, 0x00602010, 0x00FFFFFF, 0);

        quandoModal([&](QWidget* w) {
            confereNaTela(w, onde + " keyboard");
            confereTecla(w, QSize(56, 52), onde + " keyboard");
            QTest::keyClick(w, Qt::Key_Escape);
        });
        Pkg_Wbn00738::TecladoAlfaNumerico("Mesa", false, 0, 0);

        std::string longo;
        // Eighty repeats of a 27-character sentence make 2160 characters, enough to push an
        // unbounded message box off the screen.
        for (int i = 0; i < 80; ++i)
            longo += "N\xE3o foi poss\xEDvel concluir. ";
        quandoModal([&](QWidget* w) {
            confereNaTela(w, onde + " message");
            // The cast is unchecked and holds only because the window handed to this callback is
            // the box opened by dll::Mensagem below.
            auto* caixa = static_cast<dll::CaixaMensagem*>(w);
            QTest::mouseClick(caixa->btnDetalhes, Qt::LeftButton);
            // Showing the detail can change the window's size, so the window and its buttons are
            // measured a second time.
            confereNaTela(w, onde + " message with its detail");
            QTest::keyClick(w, Qt::Key_Return);
        });
        // The run of 300 x's has no space to wrap at, which tests the width of the detail as the
        // repeated sentences test its height.
        dll::Mensagem(longo, longo + "/var/lib/zel/" + std::string(300, 'x'), "teste", dll::tmErro, "");

        quandoModal([&](QWidget* w) {
            confereNaTela(w, onde + " fiscal menu");
            QTest::keyClick(w, Qt::Key_Return);
        });
        Pkg_Wbn00738::RelFiscais();
    }
    // The language is shared by the whole process, so it is set back to the C locale at the end.
    dll::DefineIdioma(QLocale::c());
}

TEST(tela, windows_fit_each_screen) {
    if (filho())
        GTEST_SKIP();
    struct Caso { int largura, altura; const char* escala; };
    for (const Caso& c : {Caso{1024, 768, "1"}, Caso{1024, 768, "1.5"}, Caso{1280, 1024, "2"}}) {
        // The folder and its file are deleted when pasta leaves scope, so the child must finish
        // within the same turn of the loop.
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        QFile config(pasta.filePath("telas.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The file fixes the screen's own ratio at 1, which leaves QT_SCALE_FACTOR as the one
        // source of scaling.
        config.write(QStringLiteral("{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": %1,"
                                    " \"height\": %2, \"dpi\": 96, \"dpr\": 1}]}")
                         .arg(c.largura)
                         .arg(c.altura)
                         .toUtf8());
        // Closing writes out buffered data, so the child finds the complete file when it starts.
        config.close();
        auto env = QProcessEnvironment::systemEnvironment();
        // insert replaces an inherited value, so the platform chosen for the parent run does not
        // reach the child.
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
        env.insert("QT_SCALE_FACTOR", c.escala);
        env.insert("ZEL_TELA_FILHO", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        // Standard error is joined to standard output, so the single readAll below also brings
        // back Qt's warnings for the failure message.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=tela_filho.*"});
        // The limit is in milliseconds, two minutes for each screen; running out of it ends the
        // test without trying the remaining screens.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString saida = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << c.largura << "x" << c.altura << " at " << c.escala << ":\n"
                                   << saida.toStdString();
        // An exit code of 0 is not enough: googletest also returns it when the filter matches
        // nothing or the test is skipped. The summary line proves that one test really ran and
        // passed.
        EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
    }
}
