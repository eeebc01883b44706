// The pick list over a client dataset: its columns, the filter, picking and
// cancelling, the empty list.

#include "ModalTeste.h"

#include "host/dll/Cores.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/wbn/ModeloPesquisa.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TfrmPesquisa.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Pkg_Wbn00738;

namespace {

// Tests the pick list at three depths: the model by itself, the form built directly and read
// through its widgets, and the blocking call Pesquisa, which returns whether a row was picked and
// leaves the dataset on it. For the blocking call, quandoModal has to be given the steps to play
// before the dialog opens. Expected rows are either written out or worked out by simple reference
// functions, dobra for folding and antesNatural for order, which the model has to agree with. Cell
// texts go in as Windows-1252 bytes and are compared as Unicode or UTF-8 once shown.
constexpr int kCor1 = 0x002C5BCC; // orange, 0x00BBGGRR
// Background of the odd rows, counting from 0.
constexpr int kCor2 = 0x00E0F0E0;
// Read from the right: red 0x10, green 0x20, blue 0x60, a dark blue on which the cursor row's text
// is expected in white.
constexpr int kCor3 = 0x00602010;
constexpr int kCor5 = 0x00FFFFFF;

zel::FieldDef campoTexto(const char* nome, int largura) {
    zel::FieldDef f;
    f.name = nome;
    f.type = zel::FieldType::String;
    f.size = 1;
    f.varying = true;
    f.width = largura;
    return f;
}

struct Linha {
    const char* codigo;
    const char* nome;
    const char* comanda;
    const char* oculto;
    int pessoas;
};

// Code, name, comanda, a hidden field and a number, as the comanda list
// shows its consumers.
class Lista {
public:
    // The persistent fields carry labels, display widths and visibility; the packet built below
    // carries the data. The numbers given to setBytes and setInt follow the packet's field order,
    // hidden field included.
    explicit Lista(std::vector<Linha> linhas = padrao()) {
        // The literal is split after F3 because the d of "digo" is a hex digit and would be read
        // as part of the escape.
        cds.AddPersistentField({"CDCONSUMIDOR", zel::FieldType::String, 8, "C\xF3" "digo", 8, true});
        cds.AddPersistentField({"NMCONSUMIDOR", zel::FieldType::String, 40, "Nome", 30, true});
        cds.AddPersistentField({"DSCOMANDA", zel::FieldType::String, 10, "Nr. Comanda", 10, true});
        // The final false hides the field: it takes no column in the list, and the filter must not
        // find its text.
        cds.AddPersistentField({"DSOCULTO", zel::FieldType::String, 10, "", 10, false});
        cds.AddPersistentField({"NRPESSOAS", zel::FieldType::Int, 4, "Pessoas", 4, true});
        zel::FieldDef pessoas;
        pessoas.name = "NRPESSOAS";
        pessoas.type = zel::FieldType::Int;
        pessoas.size = 4;
        zel::DataPacketBuilder b({campoTexto("CDCONSUMIDOR", 8), campoTexto("NMCONSUMIDOR", 40),
                                  campoTexto("DSCOMANDA", 10), campoTexto("DSOCULTO", 10), pessoas});
        for (const Linha& l : linhas) {
            b.addRow();
            b.setBytes(0, l.codigo);
            b.setBytes(1, l.nome);
            b.setBytes(2, l.comanda);
            b.setBytes(3, l.oculto);
            b.setInt(4, l.pessoas);
        }
        cds.SetData(b.finish());
    }

    static std::vector<Linha> padrao() {
        // Stored out of natural order on purpose of the tests: the list shows records 3, 1, 2, 4,
        // so a shown row and a record number cannot be confused unnoticed. Maria's hidden "joao"
        // would surface in a search for João if hidden fields were searched.
        return {{"C1", "Jos\xE9 da Silva", "0042", "XYZ", 3},
                {"C2", "MARIA SOUZA", "0100", "joao", 12},
                {"C3", "Jo\xE3o Pereira", "7", "", 0},
                {"C4", "ana maria", "0421", "", 5}};
    }

    zel::TClientDataSet cds{"cdsConsComan"};
};

QTableView* grade(QWidget* w) { return filho<QTableView>(w, "grdPesquisa"); }
QLineEdit* filtro(QWidget* w) { return filho<QLineEdit>(w, "edtFiltro"); }

// The comanda column of every row the list shows now.
std::vector<std::string> comandas(QWidget* w) {
    std::vector<std::string> r;
    QAbstractItemModel* m = grade(w)->model();
    // Found by its label, since the column's position depends on which fields are visible. The
    // texts returned are UTF-8.
    int coluna = 0;
    while (coluna < m->columnCount() && m->headerData(coluna, Qt::Horizontal).toString() != "Nr. Comanda")
        ++coluna;
    for (int i = 0; i < m->rowCount(); ++i)
        r.push_back(m->index(i, coluna).data().toString().toStdString());
    return r;
}

void clica(QWidget* w, const char* nome) {
    // A name that finds no widget clicks nothing here.
    if (auto* b = filho<QWidget>(w, nome))
        QTest::mouseClick(b, Qt::LeftButton);
}

bool pesquisa(Lista& l) {
    // Blocks until the dialog closes, so the caller arranges its steps with quandoModal first.
    return Pesquisa(&l.cds, 0, "N", kCor1, kCor2, kCor3, kCor5, 0);
}

using Comandas = std::vector<std::string>;

// What the filter compares, after Unicode: lower case, marks off.
QString dobra(const QString& s) {
    // Decomposition splits É into a letter and a combining accent, which the next line can then
    // drop: "JOSÉ" becomes "josé", then "jose". Without it the accent would stay inside the single
    // character. Letters with no decomposition, such as ø, keep their form.
    QString r = s.toLower().normalized(QString::NormalizationForm_D);
    r.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return r;
}

// Has no comanda column and no persistent fields; the tests using it expect matches in packet
// order.
std::unique_ptr<zel::TClientDataSet> umaColuna(const std::vector<std::string>& linhas) {
    zel::DataPacketBuilder b({campoTexto("NMCONSUMIDOR", 40)});
    for (const std::string& l : linhas) {
        b.addRow();
        b.setBytes(0, l);
    }
    auto cds = std::make_unique<zel::TClientDataSet>("cdsConsComan");
    cds->SetData(b.finish());
    return cds;
}

std::vector<int> linhasVistas(const ModeloPesquisa& m) {
    std::vector<int> r;
    // Turns shown positions into packet rows counted from 0, whereas the dataset's RecNo counts
    // from 1.
    for (int i = 0; i < m.rowCount(); ++i)
        r.push_back(m.linhaDoPacote(i));
    return r;
}

} // namespace

TEST(pesquisa, shows_the_visible_fields_in_order_with_labels_and_widths) {
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    QAbstractItemModel* m = f.grdPesquisa->model();
    // Five fields, one of them hidden.
    ASSERT_EQ(m->columnCount(), 4);
    const QStringList rotulos = {QString::fromUtf8("Código"), "Nome", "Nr. Comanda", "Pessoas"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), rotulos[c]);
    EXPECT_EQ(m->rowCount(), 4);
    // Rows in natural order of the comanda: 7, 0042, 0100, 0421.
    EXPECT_EQ(m->index(1, 1).data().toString(), QString::fromUtf8("José da Silva"));
    // The hidden field takes no place, so the number of people is column 3: Maria's 12.
    EXPECT_EQ(m->index(2, 3).data().toString(), "12");
    const QHeaderView* h = f.grdPesquisa->horizontalHeader();
    // The widths stand at 30 to 8, or 3.75 times; asking for twice leaves room for padding and for
    // how the view shares out its space.
    EXPECT_GT(h->sectionSize(1), 2 * h->sectionSize(0)); // 30 characters against 8
    // The least height of a row in pixels, so that a finger can hit it; the drag test counts in
    // the same 44.
    EXPECT_GE(f.grdPesquisa->rowHeight(0), 44);
    EXPECT_EQ(f.grdPesquisa->currentIndex().row(), 0);
    EXPECT_EQ(f.objectName(), "frmPesquisa");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(f.lblVazio->isVisible());
}

TEST(pesquisa, every_row_in_view_is_drawn) {
    // The list's own sheet once held every header of the view to the column
    // header's height, the hidden row header too: the view then drew its
    // first row alone.
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    QCoreApplication::processEvents();
    QTableView* g = f.grdPesquisa;
    // Reads the painted pixels: the model would report all its rows even if the view drew just
    // one.
    const QImage img = g->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int linha = 0; linha < g->model()->rowCount(); ++linha) {
        const QRect r = g->visualRect(g->model()->index(linha, 1)) & img.rect();
        // A row outside the image has no pixels to judge, so the test stops here instead of
        // blaming the drawing.
        ASSERT_FALSE(r.isEmpty()) << "row " << linha << " lies outside the view";
        std::set<QRgb> cores;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                cores.insert(img.pixel(x, y));
        // A cell without text has its background and at most a grid line beside it, so more than
        // two colours means text.
        EXPECT_GT(cores.size(), 2u) << "row " << linha << " has no text drawn";
    }
}

TEST(pesquisa, station_colours_paint_keys_rows_and_cursor) {
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    QAbstractItemModel* m = f.grdPesquisa->model();
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), dll::paraQColor(kCor2));
    // Even rows must differ from the odd ones, or the striping would be lost.
    EXPECT_NE(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), dll::paraQColor(kCor2));
    EXPECT_EQ(f.grdPesquisa->palette().color(QPalette::Highlight), dll::paraQColor(kCor3));
    EXPECT_EQ(f.grdPesquisa->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_EQ(f.findChild<dll::TBlendedBitBtn*>("btnA")->Color(), dll::paraQColor(kCor1));
    // A point just inside the corner, where the form's own background is expected rather than the
    // list or a key.
    EXPECT_EQ(f.grab().toImage().pixelColor(2, 2), dll::paraQColor(kCor5));

    // Without a parameter file every colour is 0: the keys must still show.
    TfrmPesquisa preto(&l.cds, 0, 0, 0, 0);
    // Taken literally, a colour of 0 is black; the form has to substitute something else for the
    // keys.
    EXPECT_NE(preto.findChild<dll::TBlendedBitBtn*>("btnA")->Color(), QColor(Qt::black));
    EXPECT_EQ(preto.grdPesquisa->palette().color(QPalette::HighlightedText), QColor(Qt::white));
}

// Filters typed as one text into the filter line, and what each leaves.
TEST(pesquisa, filter_keeps_rows_holding_the_text_in_a_visible_field_case_and_accents_ignored) {
    struct Caso { QString texto; Comandas esperado; };
    // "a s" finds "José da Silva" and "MARIA SOUZA" but not "ana maria", where no s follows the
    // space. "1jo" would match code C1 followed by José if the fields were searched as one joined
    // text.
    const Caso casos[] = {
        {"", {"7", "0042", "0100", "0421"}},
        {"maria", {"0100", "0421"}},
        {"MaRiA", {"0100", "0421"}},
        {QString::fromUtf8("JOSÉ"), {"0042"}},
        {QString::fromUtf8("joão"), {"7"}},
        {"joao", {"7"}},          // the name, not the hidden field's "joao"
        {"JOSE", {"0042"}},
        {QString::fromUtf8("péreira"), {"7"}}, // an accent the row lacks
        {QString::fromUtf8("jo\u0103o"), {"7"}}, // a breve, off the code page
        {QString::fromUtf8("jo\u0061\u0303o"), {"7"}}, // a tilde typed apart
        {"42", {"0042", "0421"}}, // in the comanda
        {"12", {"0100"}},         // in the number column, as shown
        {"a s", {"0042", "0100"}},
        {"1jo", {}},              // no match across two fields
        {"xyz", {}},
        {QString::fromUtf8("€"), {}},
        {QString::fromUtf8("→"), {}}, // a character the code page lacks
    };
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    for (const auto& c : casos) {
        // Setting the text filters at once, so the list can be read on the next line without
        // running the event loop.
        f.edtFiltro->setText(c.texto);
        EXPECT_EQ(comandas(&f), c.esperado) << c.texto.toStdString();
        // The notice has to show exactly when no row is left, and to go away again when the next
        // filter finds some.
        EXPECT_EQ(f.lblVazio->isVisible(), c.esperado.empty()) << c.texto.toStdString();
        // An empty list has no row for the cursor to stand on.
        if (!c.esperado.empty()) {
            EXPECT_EQ(f.grdPesquisa->currentIndex().row(), 0) << c.texto.toStdString();
        }
    }
}

TEST(pesquisa, typing_narrows_step_by_step_and_backspace_widens_again) {
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    QTest::keyClicks(f.edtFiltro, "ma");
    EXPECT_EQ(comandas(&f), (Comandas{"0100", "0421"}));
    QTest::keyClicks(f.edtFiltro, "ri");
    EXPECT_EQ(comandas(&f), (Comandas{"0100", "0421"}));
    // The trailing space counts: "maria " is in "MARIA SOUZA", while "ana maria" ends before it.
    QTest::keyClicks(f.edtFiltro, "a ");
    EXPECT_EQ(comandas(&f), (Comandas{"0100"}));
    // Four of the six characters go, leaving "ma". Row 0421, dropped by the space, has to come
    // back, so the search cannot stay confined to the rows last shown.
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    EXPECT_EQ(comandas(&f), (Comandas{"0100", "0421"}));
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    EXPECT_EQ(comandas(&f), (Comandas{"0100", "0421"}));
    // Removes the last character; an empty filter shows the whole list in natural order.
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    EXPECT_EQ(comandas(&f), (Comandas{"7", "0042", "0100", "0421"}));
    // A text changed in the middle is a new filter, not a narrower one.
    f.edtFiltro->setText("silva");
    f.edtFiltro->setText("souza");
    EXPECT_EQ(comandas(&f), (Comandas{"0100"}));
}

TEST(pesquisa, on_screen_keys_edit_the_filter) {
    Lista l;
    TfrmPesquisa f(&l.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    for (const char* k : {"btnA", "btnEspaco", "btnS"})
        clica(&f, k);
    // The letter keys write capitals, and the filter matches all the same since case is folded.
    EXPECT_EQ(f.edtFiltro->text(), "A S");
    EXPECT_EQ(comandas(&f), (Comandas{"0042", "0100"}));
    // Takes off one character, the S, and leaves the space, while btnLimpa below empties the line.
    clica(&f, "btnApaga");
    EXPECT_EQ(f.edtFiltro->text(), "A ");
    clica(&f, "btnLimpa");
    EXPECT_EQ(f.edtFiltro->text(), "");
    clica(&f, "btn4");
    clica(&f, "btn2");
    EXPECT_EQ(comandas(&f), (Comandas{"0042", "0421"}));
    // Tapping keys must not take the focus from the filter line. The second half allows for a
    // platform that does not activate the window, where no widget can hold the focus.
    EXPECT_TRUE(f.edtFiltro->hasFocus() || !f.isActiveWindow());
}

TEST(pesquisa, enter_picks_the_first_row_the_filter_leaves) {
    Lista l;
    // Starts on record 1 so that ending on record 2 proves the dataset was moved.
    l.cds.SetRecNo(1);
    quandoModal([](QWidget* w) {
        QTest::keyClicks(w, "MAR"); // typed on the form, not on the line: still filters
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(pesquisa(l));
    // "MAR" leaves comandas 0100 and 0421; the first of them is the packet's second record.
    EXPECT_EQ(l.cds.RecNo(), 2);
    EXPECT_EQ(l.cds.FieldByName("DSCOMANDA").AsString(), "0100");
}

TEST(pesquisa, arrows_move_the_cursor_within_the_list) {
    Lista l;
    quandoModal([](QWidget* w) {
        // Leaves 0100 and 0421, with the cursor on 0100; one Down reaches 0421 and the next has
        // nowhere to go.
        QTest::keyClicks(filtro(w), "ma");
        QTest::keyClick(filtro(w), Qt::Key_Down);
        QTest::keyClick(filtro(w), Qt::Key_Down); // stops at the last row
        QTest::keyClick(filtro(w), Qt::Key_Return);
    });
    EXPECT_TRUE(pesquisa(l));
    EXPECT_EQ(l.cds.FieldByName("DSCOMANDA").AsString(), "0421");

    quandoModal([](QWidget* w) {
        // A new dialog, with no filter: PageDown goes to the last of the four rows, 0421, and Up
        // steps back to 0100.
        QTest::keyClick(w, Qt::Key_PageDown);
        QTest::keyClick(w, Qt::Key_Up);
        clica(w, "btnConfirma");
    });
    EXPECT_TRUE(pesquisa(l));
    EXPECT_EQ(l.cds.FieldByName("DSCOMANDA").AsString(), "0100");
}

TEST(pesquisa, a_double_tap_picks_the_row_under_it) {
    Lista l;
    quandoModal([](QWidget* w) {
        QTableView* g = grade(w);
        // Shown row 3 is 0421, record 4. The rectangle is in viewport coordinates, which is why
        // the clicks go to the viewport and not to the table.
        const QRect r = g->visualRect(g->model()->index(3, 1));
        // A double tap reaches a widget as press, release, then the double click.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_TRUE(pesquisa(l));
    EXPECT_EQ(l.cds.RecNo(), 4);
    EXPECT_EQ(l.cds.FieldByName("DSCOMANDA").AsString(), "0421");
}

TEST(pesquisa, cancel_returns_false_and_leaves_the_dataset_where_it_stood) {
    struct Caso { const char* nome; std::function<void(QWidget*)> cancela; };
    const Caso casos[] = {
        {"esc", [](QWidget* w) { QTest::keyClick(filtro(w), Qt::Key_Escape); }},
        {"button", [](QWidget* w) { clica(w, "btnCancela"); }},
        {"window close", [](QWidget* w) { w->close(); }},
    };
    // Closing the window counts as cancelling, just like the key and the button.
    for (const auto& c : casos) {
        Lista l;
        l.cds.SetRecNo(3);
        quandoModal([&](QWidget* w) {
            // Moves the list's cursor before cancelling, so a dialog that carried the dataset
            // along with it would be caught.
            QTest::keyClick(w, Qt::Key_Down);
            c.cancela(w);
        });
        EXPECT_FALSE(pesquisa(l)) << c.nome;
        EXPECT_EQ(l.cds.RecNo(), 3) << c.nome;
    }
}

TEST(pesquisa, an_empty_list_says_so_and_picks_nothing) {
    // No rows, though the fields are still defined, so the dataset is open and this is not the
    // error case of a closed one.
    Lista l(std::vector<Linha>{});
    // Noted while the dialog is open, because its widgets can no longer be asked once the call has
    // returned.
    bool aviso = false, confirmaDesligado = false, abertoDepoisDoEnter = false;
    QString texto;
    quandoModal([&](QWidget* w) {
        auto* v = filho<QLabel>(w, "lblVazio");
        aviso = v->isVisible();
        texto = v->text();
        confirmaDesligado = !filho<QWidget>(w, "btnConfirma")->isEnabled();
        // Neither Enter nor the confirm button may close an empty list; Escape below is what ends
        // the call.
        QTest::keyClick(w, Qt::Key_Return);
        clica(w, "btnConfirma");
        abertoDepoisDoEnter = w->isVisible();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(pesquisa(l));
    EXPECT_TRUE(aviso);
    EXPECT_EQ(texto, "Nenhum registro encontrado.");
    EXPECT_TRUE(confirmaDesligado);
    EXPECT_TRUE(abertoDepoisDoEnter);
}

TEST(pesquisa, a_dataset_that_is_missing_or_closed_is_a_clear_error) {
    // A null dataset is refused with an exception before any dialog waits for input; otherwise
    // this call would block the test.
    EXPECT_THROW(Pesquisa(nullptr, 0, "N", kCor1, kCor2, kCor3, kCor5, 0), zel::Exception);
    zel::TClientDataSet fechado("cdsFechado");
    // Caught by hand rather than with EXPECT_THROW because the texts of the exception are examined
    // too.
    try {
        Pesquisa(&fechado, 0, "N", kCor1, kCor2, kCor3, kCor5, 0);
        ADD_FAILURE() << "a closed dataset was shown";
    } catch (const zel::Exception& e) {
        // The operator reads what failed and what to do; the dataset's name
        // is for support.
        EXPECT_NE(std::string(e.what()).find("Tente de novo"), std::string::npos) << e.what();
        EXPECT_NE(e.detail().find("cdsFechado"), std::string::npos) << e.detail();
    }
    // Neither refused call may leave a modal window behind, which would block the windows under
    // it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(pesquisa, without_persistent_fields_shows_the_packet_columns_by_name) {
    zel::DataPacketBuilder b({campoTexto("DSCOMANDA", 10), campoTexto("NMCONSUMIDOR", 20)});
    b.addRow();
    b.setBytes(0, "55");
    b.setBytes(1, "Ana");
    zel::TClientDataSet cds("cdsSimples");
    cds.SetData(b.finish());
    TfrmPesquisa f(&cds, kCor1, kCor2, kCor3, kCor5);
    QAbstractItemModel* m = f.grdPesquisa->model();
    ASSERT_EQ(m->columnCount(), 2);
    // With no persistent field to give a label, the heading falls back to the field's name.
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "DSCOMANDA");
    EXPECT_EQ(m->index(0, 1).data().toString(), "Ana");
}

// The filter against a plain search, over enough rows that the arena search
// skips between many hits, with part of the keys built beforehand as the
// idle slices leave them.
TEST(pesquisa, filter_agrees_with_a_plain_search_over_many_rows) {
    // A small alphabet gives many hits. E9 and C9 are é and É, 9A and 8A are š and Š, so case and
    // accents are both exercised.
    const char alfabeto[] = {'a', 'b', 'A', 'B', '1', '2', ' ', '\xE9', '\xC9', '\x8A', '\x9A'};
    // A fixed seed, so that a failure comes back with the same rows on the next run.
    std::uint32_t semente = 12345;
    auto sorteia = [&](int tamanho) {
        std::string s;
        for (int i = 0; i < tamanho; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition. The next line takes the upper
            // half, as the low bits of such a generator repeat after short cycles.
            semente = semente * 1103515245u + 12345u;
            s.push_back(alfabeto[(semente >> 16) % sizeof alfabeto]);
        }
        return s;
    };
    std::vector<std::string> textos;
    zel::DataPacketBuilder b({campoTexto("A", 8), campoTexto("B", 8)});
    // The first column gets 1 to 5 characters and the second 0 to 3, so one row in four has an
    // empty second cell.
    for (int r = 0; r < 3000; ++r) {
        b.addRow();
        // Both columns share one vector: row r has its first text at 2r and its second at 2r + 1,
        // as the check below reads them.
        textos.push_back(sorteia(1 + r % 5));
        b.setBytes(0, textos.back());
        textos.push_back(sorteia(r % 4)); // empty cells too
        b.setBytes(1, textos.back());
    }
    zel::TClientDataSet cds("cdsSorteio");
    cds.SetData(b.finish());

    Pkg_Wbn00738::ModeloPesquisa modelo(cds);
    // False because 1000 does not cover the 3000 rows. The filters then start with part of the
    // keys ready and have to complete the rest themselves.
    ASSERT_FALSE(modelo.PreparaChaves(1000));
    // The order matters: "a", "ab", "abé" narrow step by step, "b" starts afresh, "" brings
    // everything back, and the closing "a" must give the same rows as the first.
    const char* filtros[] = {"a", "ab", "ab\xE9", "b", "", "1", "12", "2a", "\xC9", ("\xE9" "a"), "\x8A",
                             " ", "a b", "b1", "b", "zz", "z", "a"};
    for (const char* f : filtros) {
        const QString filtro = zel::toQString(f);
        modelo.Filtra(filtro);
        std::vector<int> esperado;
        for (int r = 0; r < 3000; ++r) {
            const QString a = dobra(zel::toQString(textos[std::size_t(2 * r)]));
            const QString c = dobra(zel::toQString(textos[std::size_t(2 * r + 1)]));
            // The two cells are searched separately, so a match may not run from the end of one
            // into the start of the other.
            if (a.contains(dobra(filtro)) || c.contains(dobra(filtro)))
                esperado.push_back(r);
        }
        EXPECT_EQ(linhasVistas(modelo), esperado) << "filter \"" << zel::win1252ToUtf8(f) << "\"";
    }
    // Filtering has finished the keys that the partial preparation left undone.
    EXPECT_TRUE(modelo.chavesProntas());
}

TEST(pesquisa, accents_and_case_are_forgiven_both_ways) {
    const auto cds = umaColuna({"Jo\xE3o Concei\xE7\xE3o", "JOAO DA SILVA", "Ant\xF4nio", "Joana"});
    struct Caso { QString filtro; std::vector<int> esperado; };
    // "joa" also finds Joana, which "joao" does not. "antónio" with an acute finds "Antônio" with
    // a circumflex, since both lose their marks before they are compared.
    const Caso casos[] = {
        {"joao", {0, 1}},
        {"JOAO", {0, 1}},
        {QString::fromUtf8("joão"), {0, 1}},
        {QString::fromUtf8("JOÃO CONCEIÇÃO"), {0}},
        {"conceicao", {0}},
        {QString::fromUtf8("ANTÔNIO"), {2}},
        {QString::fromUtf8("antónio"), {2}},
        {"joa", {0, 1, 3}},
    };
    ModeloPesquisa m(*cds);
    for (const auto& c : casos) {
        m.Filtra(c.filtro);
        EXPECT_EQ(linhasVistas(m), c.esperado) << c.filtro.toStdString();
    }
}

// Each byte of the code page against each letter as a filter: a row is kept
// exactly when Unicode folds both to the same text.
TEST(pesquisa, every_code_page_letter_folds_as_unicode_does) {
    // Byte b stands in row b - 0x20, so the letter A, 0x41, is row 33.
    std::vector<std::string> linhas;
    for (int b = 0x20; b < 0x100; ++b)
        linhas.push_back(std::string(1, char(b)));
    const auto cds = umaColuna(linhas);
    ModeloPesquisa m(*cds);
    for (int f = 0x20; f < 0x100; ++f) {
        const QString filtro = zel::toQString(std::string(1, char(f)));
        // Skips filters that are not a single letter, such as digits, signs and the bytes the code
        // page leaves undefined; the rows still include them.
        if (filtro.size() != 1 || !filtro[0].isLetter())
            continue;
        std::vector<int> esperado;
        // Rows and filters are one character long, so equality stands in for a search. For É this
        // gives ten rows: E and e, and the four accented forms of each.
        for (int b = 0x20; b < 0x100; ++b)
            if (dobra(zel::toQString(linhas[std::size_t(b - 0x20)])) == dobra(filtro))
                esperado.push_back(b - 0x20);
        m.Filtra(filtro);
        EXPECT_EQ(linhasVistas(m), esperado) << "filter \"" << filtro.toStdString() << "\"";
    }
}

namespace {

// A restaurant's open comandas: 1 to 1000, stored in text order as a
// database hands them back unsorted, and forty alphanumeric ones; each with
// its consumer. The consumer of comanda 321 has "500" in his name.
struct Restaurante {
    Restaurante() {
        std::vector<std::string> numeros;
        for (int n = 1; n <= 1000; ++n)
            numeros.push_back(std::to_string(n));
        // Sorted as text, so the packet runs 1, 10, 100, 1000, 101: the list has to put the
        // numbers in order itself.
        std::sort(numeros.begin(), numeros.end());
        std::vector<std::string> todas = numeros;
        for (int n = 1; n <= 20; ++n)
            todas.push_back("A" + std::to_string(n));
        for (int n = 1; n <= 10; ++n)
            todas.push_back("B" + std::to_string(n));
        for (int n = 1; n <= 10; ++n)
            todas.push_back("Balc\xE3o " + std::to_string(n));
        // Position 1000 is the first alphanumeric comanda. Reversed, this part begins with "Balcão
        // 10" and ends with "A1", so packet order cannot pass for natural order.
        std::reverse(todas.begin() + 1000, todas.end());
        zel::DataPacketBuilder b({campoTexto("DSCOMANDA", 10), campoTexto("NMCONSUMIDOR", 30)});
        for (const std::string& c : todas) {
            b.addRow();
            b.setBytes(0, c);
            // The consumer's name repeats the number, so a filter such as "500" hits both cells of
            // the same row, which must still be listed once.
            b.setBytes(1, c == "321" ? std::string("Jos\xE9 500") : "Consumidor " + c);
        }
        cds.AddPersistentField({"DSCOMANDA", zel::FieldType::String, 10, "Nr. Comanda", 10, true});
        cds.AddPersistentField({"NMCONSUMIDOR", zel::FieldType::String, 30, "Nome", 30, true});
        cds.SetData(b.finish());
    }
    zel::TClientDataSet cds{"cdsConsComan"};
};

// Both ends are included: from 10 to 19 with "A" gives A10 to A19. The prefix has to be UTF-8,
// like the texts read back from the list.
Comandas numeros(int de, int ate, const char* antes = "") {
    Comandas r;
    for (int n = de; n <= ate; ++n)
        r.push_back(antes + std::to_string(n));
    return r;
}

Comandas junta(std::initializer_list<Comandas> partes) {
    Comandas r;
    // Appends the parts in the order given and removes no duplicates, so the parts of an expected
    // list must not overlap.
    for (const Comandas& p : partes)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// The natural order of two texts as a person reads them: folded as the
// filter folds, runs of digits by value, numbers before letters.
bool antesNatural(const std::string& a, const std::string& b) {
    const QString x = dobra(zel::toQString(a)), y = dobra(zel::toQString(b));
    qsizetype i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        // Both sides are at a digit, so the whole runs are compared as numbers; character by
        // character, 10 would come before 9.
        if (x[i].isDigit() && y[j].isDigit()) {
            qsizetype fi = i, fj = j;
            while (fi < x.size() && x[fi].isDigit()) ++fi;
            while (fj < y.size() && y[fj].isDigit()) ++fj;
            // Kept as text with the leading zeros removed, since a run may be too long for an
            // integer type. After that the longer run is the larger number, and equal lengths
            // compare digit by digit.
            QString nx = x.mid(i, fi - i), ny = y.mid(j, fj - j);
            while (nx.startsWith('0')) nx.remove(0, 1);
            while (ny.startsWith('0')) ny.remove(0, 1);
            if (nx.size() != ny.size())
                return nx.size() < ny.size();
            if (nx != ny)
                return nx < ny;
            // Equal values, as in "007" and "7", do not decide the order; the comparison goes on
            // after both runs.
            i = fi;
            j = fj;
            continue;
        }
        // A digit against anything else: the digit's mark, '0', decides.
        const QChar cx = x[i].isDigit() ? QChar('0') : x[i], cy = y[j].isDigit() ? QChar('0') : y[j];
        // Decided by the byte in the code page: a digit, standing as 0x30, comes before the
        // letters but after a space, 0x20, and a hyphen, 0x2D.
        if (cx != cy)
            return zel::toWin1252(QString(cx)) < zel::toWin1252(QString(cy));
        ++i;
        ++j;
    }
    // With one text used up, the one with less left comes first: "a" before "a1". Equal texts give
    // false, as a sort's comparison requires.
    return x.size() - i < y.size() - j;
}

} // namespace

TEST(pesquisa, the_comanda_typed_comes_first_then_those_it_begins_then_other_matches) {
    // The B comandas come before the Balcão ones because a digit follows the B where the others
    // have an a.
    const Comandas alfanumericas = junta({numeros(1, 20, "A"), numeros(1, 10, "B"),
                                          numeros(1, 10, "Balc\xC3\xA3o ")});
    struct Caso { QString filtro; Comandas esperado; };
    // For "50" the exact comanda leads, then 500 to 509, which begin with it, then the rows that
    // hold it elsewhere. Among these 321 stands between 250 and 350 by its own number, though it
    // matched through the name José 500.
    const Caso casos[] = {
        {"", junta({numeros(1, 1000), alfanumericas})},
        {"500", {"500", "321"}},                                    // exact, then a consumer
        {"50", junta({{"50"}, numeros(500, 509), {"150", "250", "321", "350", "450", "550", "650",
                                                  "750", "850", "950"}})},
        {"1000", {"1000"}},
        {"a1", junta({{"A1"}, numeros(10, 19, "A")})},
        {"A1", junta({{"A1"}, numeros(10, 19, "A")})},
        {"b1", {"B1", "B10"}},
        {QString::fromUtf8("BALCÃO 1"), {QString::fromUtf8("Balcão 1").toStdString(),
                                         QString::fromUtf8("Balcão 10").toStdString()}},
        {"balcao", numeros(1, 10, "Balc\xC3\xA3o ")},
        {QString::fromUtf8("josé"), {"321"}},                       // another column, accents
        {"jose 5", {"321"}},
        {"consumidor 99", junta({{"99"}, numeros(990, 999)})},     // other column only
    };
    Restaurante r;
    TfrmPesquisa f(&r.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    for (const auto& c : casos) {
        f.edtFiltro->setText(c.filtro);
        EXPECT_EQ(comandas(&f), c.esperado) << "filter \"" << c.filtro.toStdString() << "\"";
        // The cursor goes back to the top after each filter, so that Enter takes the best match
        // and not whichever row held the cursor before.
        EXPECT_EQ(f.grdPesquisa->currentIndex().row(), 0) << c.filtro.toStdString();
    }
}

TEST(pesquisa, enter_after_a_comanda_picks_that_comanda) {
    // One dataset serves all three calls, so each pick starts from where the one before left it.
    Restaurante r;
    // "7" is also in 70, 107 and many others; Enter gets comanda 7 because the exact match is on
    // top.
    for (const char* digitado : {"500", "7", "A1"}) {
        quandoModal([digitado](QWidget* w) {
            QTest::keyClicks(filtro(w), digitado);
            QTest::keyClick(filtro(w), Qt::Key_Return);
        });
        EXPECT_TRUE(Pesquisa(&r.cds, 0, "N", kCor1, kCor2, kCor3, kCor5, 0)) << digitado;
        EXPECT_EQ(r.cds.FieldByName("DSCOMANDA").AsString(), digitado);
    }
}

// Comandas that share long beginnings and long numbers, against a plain
// natural comparison: rows alike over many bytes are sorted on further.
TEST(pesquisa, natural_order_agrees_with_a_plain_comparison) {
    // The three spellings of mesa fold to the same text, the zeros make numbers of equal value,
    // and the two longest numbers, with 20 and 21 digits, exceed a 64-bit integer.
    const char* const partes[] = {"MESA-", "mesa-", "Mes\xE1-", "0", "00", "7", "12", "120",
                                  "99999999999999999999", "100000000000000000000", "b", " ", "-"};
    std::uint32_t semente = 777;
    std::vector<std::string> textos;
    zel::DataPacketBuilder b({campoTexto("DSCOMANDA", 40)});
    for (int r = 0; r < 4000; ++r) {
        std::string s;
        // One to four pieces per row, which yields many rows alike at the start and some alike
        // throughout.
        const int pedacos = 1 + r % 4;
        for (int p = 0; p < pedacos; ++p) {
            semente = semente * 1103515245u + 12345u;
            s += partes[(semente >> 16) % std::size(partes)];
        }
        textos.push_back(s);
        b.addRow();
        b.setBytes(0, s);
    }
    zel::TClientDataSet cds("cdsConsComan");
    cds.SetData(b.finish());
    ModeloPesquisa m(cds);
    const std::vector<int> vistas = linhasVistas(m);
    std::vector<int> esperado(textos.size());
    for (std::size_t i = 0; i < esperado.size(); ++i)
        esperado[i] = int(i);
    // Stable, so rows that compare equal stay in packet order: "7" and "007" are expected in the
    // order in which they were stored.
    std::stable_sort(esperado.begin(), esperado.end(),
                     [&](int x, int y) { return antesNatural(textos[std::size_t(x)], textos[std::size_t(y)]); });
    ASSERT_EQ(vistas.size(), esperado.size());
    // Compares texts and not row numbers, since identical texts are interchangeable. The assertion
    // stops at the first difference, as one misplaced row would shift many after it.
    for (std::size_t i = 0; i < vistas.size(); ++i)
        ASSERT_EQ(textos[std::size_t(vistas[i])], textos[std::size_t(esperado[i])]) << "row " << i;
}

// A finger (or the left button) drawn up the list scrolls it and picks
// nothing; a tap afterwards still selects the row under it.
TEST(pesquisa, a_drag_scrolls_the_list_and_a_tap_selects) {
    Restaurante r;
    TfrmPesquisa f(&r.cds, kCor1, kCor2, kCor3, kCor5);
    f.show();
    // The viewport's size and the mouse positions derived from it count on the window being on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTableView* g = f.grdPesquisa;
    QWidget* v = g->viewport();
    const int antes = g->verticalScrollBar()->value();
    // Starts near the lower edge, to leave room for the upward movement.
    QPoint p(v->width() / 2, v->height() - 10);
    QTest::mousePress(v, Qt::LeftButton, {}, p);
    // Twelve steps of 20 pixels make 240 in all. The short waits spread them over time, as the
    // scroller works out its speed from the intervals.
    for (int i = 0; i < 12; ++i) {
        QTest::qWait(10);
        p.ry() -= 20;
        QTest::mouseMove(v, p); // the button stays down

    }
    QTest::mouseRelease(v, Qt::LeftButton, {}, p);
    // More than three rows of 44, or 132 pixels; the rest of the 240 allows for the distance
    // covered before a press counts as a drag.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->verticalScrollBar()->value() > antes + 3 * 44; }, 5000))
        << "scrolled to " << g->verticalScrollBar()->value();
    // The list may glide on after the release, and a tap during that would stop the movement
    // instead of selecting a row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QScroller::scroller(v)->state() == QScroller::Inactive; }, 10000));
    EXPECT_EQ(g->currentIndex().row(), 0); // the drag selected nothing
    EXPECT_EQ(f.result(), 0);               // nor picked
    EXPECT_TRUE(f.isVisible());

    // Looked up after the scrolling has ended, so it is the row now in the middle of the view and
    // not the one that was there before.
    const QModelIndex alvo = g->indexAt(QPoint(v->width() / 2, v->height() / 2));
    ASSERT_TRUE(alvo.isValid());
    QTest::mouseClick(v, Qt::LeftButton, {}, g->visualRect(alvo).center());
    // Waited for, because the scroller can hold a press back until it knows that it is not the
    // start of a drag.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->currentIndex().row() == alvo.row(); }, 5000))
        << "current row " << g->currentIndex().row() << ", tapped " << alvo.row();
    // A single tap selects without confirming, so the form stays open.
    EXPECT_TRUE(f.isVisible());
}
