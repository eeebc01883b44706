// The painted label and button reached through plain Qt pointers: what a
// QWidget* or QLabel* sets is what they draw and size by, and a host's
// style sheet changes neither. A one-line text wider than a label that
// shows its end keeps its last character at the right edge.

#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QFont arial(int pixels) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    return f;
}

// The leftmost and rightmost columns holding a dark pixel, -1 when none.
std::pair<int, int> tinta(QWidget& w) {
    const QImage img = w.grab().toImage();
    int esquerda = -1, direita = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y).lightness() < 100) {
                if (esquerda < 0)
                    esquerda = x;
                direita = x;
                break;
            }
    return {esquerda, direita};
}

struct Janela {
    QWidget janela;
    Janela() {
        janela.resize(400, 100);
        janela.show();
    }
};

} // namespace

TEST(rotulo, what_a_qwidget_pointer_sets_is_what_it_draws_and_sizes_by) {
    Janela j;
    auto* r = new dll::TRotulo(QStringLiteral("8888"), &j.janela);
    auto* b = new dll::TBlendedBitBtn(&j.janela);
    b->setText(QStringLiteral("8888"));
    const QSize rotuloAntes = r->sizeHint(), botaoAntes = b->sizeHint();
    for (QWidget* w : {static_cast<QWidget*>(r), static_cast<QWidget*>(b)}) {
        w->setFont(arial(40));
        w->setGeometry(5, 5, 300, 60);
    }
    EXPECT_EQ(r->fonte().pixelSize(), 40);
    EXPECT_EQ(b->Font().pixelSize(), 40);
    EXPECT_GT(r->sizeHint().width(), rotuloAntes.width() * 2);
    EXPECT_GT(b->sizeHint().width(), botaoAntes.width() * 2);
    EXPECT_EQ(r->geometry(), QRect(5, 5, 300, 60));
    EXPECT_EQ(b->geometry(), QRect(5, 5, 300, 60));
    // A text written through QLabel (as the translation does) is the label's.
    static_cast<QLabel*>(r)->setText(QStringLiteral("1"));
    const auto [e, d] = tinta(*r);
    EXPECT_GE(e, 0);
    EXPECT_LT(d - e, 40) << "one digit drawn, not four";
}

TEST(rotulo, a_host_sheet_changes_neither_font_nor_size) {
    Janela j;
    auto* r = new dll::TRotulo(QStringLiteral("8"), &j.janela);
    auto* b = new dll::TBlendedBitBtn(&j.janela);
    r->setFont(arial(20));
    r->setGeometry(0, 0, 120, 30);
    b->setFont(arial(20));
    b->setGeometry(130, 0, 120, 30);
    qApp->setStyleSheet(QStringLiteral(
        "*{font:bold 40px 'DejaVu Serif';min-height:70px;padding:9px}"
        "QLabel{qproperty-alignment:AlignRight}"));
    // A parent's font change makes the sheet put its font back on the children.
    j.janela.setFont(arial(9));
    QApplication::processEvents();
    EXPECT_EQ(r->fonte().pixelSize(), 20);
    EXPECT_FALSE(r->fonte().bold());
    EXPECT_EQ(b->Font().pixelSize(), 20);
    EXPECT_EQ(r->geometry(), QRect(0, 0, 120, 30));
    EXPECT_EQ(b->geometry(), QRect(130, 0, 120, 30));
    EXPECT_TRUE(r->alignment() & Qt::AlignLeft);
    qApp->setStyleSheet(QString());
}

TEST(rotulo, a_text_too_wide_shows_its_end_and_one_that_fits_is_drawn_as_aligned) {
    Janela j;
    auto* r = new dll::TRotulo(&j.janela);
    r->setFont(arial(20));
    r->setGeometry(0, 0, 100, 30);
    r->setMostraFim(true);
    r->setText(QStringLiteral("12"));
    const auto [e1, d1] = tinta(*r);
    EXPECT_LT(e1, 5) << "a text that fits starts at the left edge";
    EXPECT_LT(d1, 40);
    // Far apart, so that each edge shows one of them.
    r->setText(QStringLiteral("1") + QString(40, QLatin1Char(' ')) + QStringLiteral("8"));
    const auto [e2, d2] = tinta(*r);
    EXPECT_GE(d2, 100 - 4) << "the last character reaches the right edge";
    EXPECT_GT(e2, 100 - 25) << "the start is clipped";
    r->setMostraFim(false);
    const auto [e3, d3] = tinta(*r);
    EXPECT_LT(e3, 5) << "without it the start shows";
    EXPECT_LT(d3, 25) << "and the end is clipped";
}
