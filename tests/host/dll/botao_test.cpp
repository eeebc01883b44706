// The painted button: its states and their colours as drawn, glyph placement,
// tag, hint and focus.

#include "ModalTeste.h"

#include "host/dll/TBlendedBitBtn.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using dll::TBlendedBitBtn;

namespace {

// A solid square with sharp edges, so that single pixels can tell exactly where the button placed
// it.
QImage glifo(const QColor& cor) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(cor);
    return img;
}

// The colour drawn at p, the button rendered as it is now.
QColor pixel(TBlendedBitBtn& b, QPoint p) {
    // Grabbing paints the widget on the spot, so a state just set shows without running the event
    // loop. The coordinates are the button's own, equal to image pixels at a device pixel ratio of
    // 1.
    return b.grab().toImage().pixelColor(p);
}

// The window is declared first because the button's constructor takes it as parent; as parent it
// also deletes the button.
struct Botao {
    QWidget janela;
    TBlendedBitBtn* b;
    Botao() : b(new TBlendedBitBtn(&janela)) {
        b->setGeometry(0, 0, 80, 60);
        b->setColor(QColor(0xCC, 0x5B, 0x2C));
        b->setFontColor(Qt::white);
        janela.resize(100, 80);
        janela.show();
    }
};

} // namespace

TEST(botao, face_and_text_colours_by_state) {
    Botao t;
    TBlendedBitBtn& b = *t.b;
    struct Caso { const char* estado; std::function<void()> poe; QColor face; QColor texto; };
    // The order matters: "pressed" sets only the down state and relies on "normal" having enabled
    // the button, and "disabled" releases it first.
    const Caso casos[] = {
        {"normal", [&] { b.setDown(false); b.setEnabled(true); }, QColor(0xCC, 0x5B, 0x2C), Qt::white},
        {"pressed", [&] { b.setDown(true); }, Qt::black, Qt::white},
        {"disabled", [&] { b.setDown(false); b.setEnabled(false); }, QColor(0xCC, 0xCC, 0xCC), Qt::white},
    };
    for (const auto& c : casos) {
        c.poe();
        EXPECT_EQ(b.currentFace(), c.face) << c.estado;
        EXPECT_EQ(b.currentTextColor(), c.texto) << c.estado;
        // The centre of the 80 by 60 button; with no text or glyph set, nothing covers the face
        // there.
        EXPECT_EQ(pixel(b, {40, 30}), c.face) << c.estado;
    }
}

TEST(botao, rounded_face_without_outline) {
    Botao t;
    // A radius of 12 curves only the 12 pixels next to each corner, so (40, 0) and (0, 30) below
    // lie on straight edges.
    t.b->setCornerRadius(12);
    const QImage img = t.b->grab().toImage();
    EXPECT_NE(img.pixelColor(0, 0), t.b->Color());         // the corner is cut
    EXPECT_EQ(img.pixelColor(40, 0), t.b->Color());        // the edge is face, no outline
    EXPECT_EQ(img.pixelColor(0, 30), t.b->Color());
}

TEST(botao, glyph_at_the_top_margin_and_the_disabled_glyph_when_disabled) {
    Botao t;
    TBlendedBitBtn& b = *t.b;
    b.setGlyph(glifo(Qt::blue));
    b.setGlyphDisabled(glifo(Qt::darkGray));
    b.setGlyphLayout(TBlendedBitBtn::GlyphLayout::Top);
    b.setMargin(5);
    b.setSpacing(0);
    // The 20-pixel glyph is centred across 80, covering x 30 to 49, and margin 5 puts it on y 5 to
    // 24. The probes take its first and last rows, then the pixels just above and just left of it.
    EXPECT_EQ(pixel(b, {40, 5}), QColor(Qt::blue));
    EXPECT_EQ(pixel(b, {40, 24}), QColor(Qt::blue));
    EXPECT_EQ(pixel(b, {40, 4}), b.Color());
    EXPECT_EQ(pixel(b, {29, 10}), b.Color());
    b.setEnabled(false);
    // Compares addresses: the getter must hand out the stored disabled image itself, not a copy.
    EXPECT_EQ(&b.currentGlyph(), &b.GlyphDisabled());
    EXPECT_EQ(pixel(b, {40, 10}), QColor(Qt::darkGray));
}

TEST(botao, glyph_left_at_the_margin) {
    Botao t;
    TBlendedBitBtn& b = *t.b;
    b.setGlyph(glifo(Qt::blue));
    b.setGlyphLayout(TBlendedBitBtn::GlyphLayout::Left);
    b.setMargin(6);
    // Margin 6 puts the glyph on x 6 to 25; centred in the height of 60 it covers y 20 to 39, so
    // row 30 crosses it.
    EXPECT_EQ(pixel(b, {6, 30}), QColor(Qt::blue));
    EXPECT_EQ(pixel(b, {25, 30}), QColor(Qt::blue));
    EXPECT_EQ(pixel(b, {5, 30}), b.Color());
    // Without a disabled glyph a disabled button keeps its own.
    b.setEnabled(false);
    EXPECT_EQ(pixel(b, {10, 30}), QColor(Qt::blue));
}

TEST(botao, text_is_drawn_in_the_font_colour) {
    Botao t;
    TBlendedBitBtn& b = *t.b;
    b.setText("8");
    QFont f("Arial");
    f.setPixelSize(40);
    f.setBold(true);
    b.setFont(f);
    b.setFontColor(Qt::black);
    const QImage img = b.grab().toImage();
    int escuros = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            escuros += img.pixelColor(x, y).lightness() < 40;
    // The face has a lightness of about 124, so only text pixels fall below 40. The low bound
    // leaves room for smoothed edges and a substitute font.
    EXPECT_GT(escuros, 30);
}

TEST(botao, never_takes_the_focus_and_keeps_tag_and_hint) {
    Botao t;
    TBlendedBitBtn& b = *t.b;
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.hasFocus());
    b.setTag(57);
    EXPECT_EQ(b.Tag(), 57);
    b.setHint("Pesquisar comanda / consumidor");
    EXPECT_EQ(b.Hint(), "Pesquisar comanda / consumidor");
    EXPECT_EQ(b.toolTip(), "Pesquisar comanda / consumidor");
}

TEST(botao, a_click_fires_only_while_enabled) {
    Botao t;
    QSignalSpy cliques(t.b, &QAbstractButton::clicked);
    QTest::mouseClick(t.b, Qt::LeftButton);
    EXPECT_EQ(cliques.count(), 1);
    t.b->setEnabled(false);
    QTest::mouseClick(t.b, Qt::LeftButton);
    // The spy keeps its total, so an unchanged 1 means the second click emitted nothing.
    EXPECT_EQ(cliques.count(), 1);
}
