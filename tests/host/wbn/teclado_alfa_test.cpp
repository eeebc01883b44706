// The on-screen alphanumeric keyboard, driven through its routine as the
// keypad calls it.

#include "ModalTeste.h"

#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TfrmTecladoAlfa.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace Pkg_Wbn00738;

namespace {

// Drives the alphanumeric keyboard with on-screen clicks and physical keys, and compares the text
// it returns with the text it displays. Tests that go through TecladoAlfaNumerico hand quandoModal
// their keystrokes before the call, because the routine returns only after the window has been
// confirmed or cancelled. Tests of layout, erasing and drawing build TfrmTecladoAlfa directly and
// read its members. Typed text is compared as single-byte strings, while the display is compared
// as Unicode.
void clica(QWidget* w, const char* nome) {
    if (auto* b = filho<QWidget>(w, nome))
        QTest::mouseClick(b, Qt::LeftButton);
}

QString display(QWidget* w) {
    auto* l = filho<QLabel>(w, "lblTexto");
    // A missing label gives an empty string here, so the comparison in the test fails instead of
    // the process crashing.
    return l ? l->text() : QString();
}

} // namespace

TEST(teclado_alfa, every_key_is_a_large_button_that_takes_no_focus) {
    TfrmTecladoAlfa f("", false);
    // Four named keys, 26 letters and 10 digits make 40 buttons, each found by its object name.
    std::vector<std::string> nomes = {"btnEspaco", "btnApaga", "btnConfirma", "btnCancela"};
    for (char c = 'A'; c <= 'Z'; ++c)
        nomes.push_back(std::string("btn") + c);
    for (char c = '0'; c <= '9'; ++c)
        nomes.push_back(std::string("btn") + c);
    for (const auto& nome : nomes) {
        auto* b = f.findChild<dll::TBlendedBitBtn*>(QString::fromStdString(nome));
        ASSERT_NE(b, nullptr) << nome;
        // With no focus policy, a click on a key leaves the focus where it was, so physical typing
        // can go on between clicks.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << nome;
        EXPECT_GE(b->height(), 44) << nome;
        EXPECT_GE(b->width(), 44) << nome;
    }
    EXPECT_EQ(f.objectName(), "frmTecladoAlfa");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
}

TEST(teclado_alfa, on_screen_keys_type_and_confirm_returns_the_text) {
    QString visto;
    quandoModal([&](QWidget* w) {
        // The X is typed only to be erased: "MESA 12X" becomes "MESA 12".
        for (const char* k : {"btnM", "btnE", "btnS", "btnA", "btnEspaco", "btn1", "btn2", "btnX", "btnApaga"})
            clica(w, k);
        // The display is read before the confirm click, while the window is still open.
        visto = display(w);
        clica(w, "btnConfirma");
    });
    EXPECT_EQ(TecladoAlfaNumerico("", false, 0, 0), "MESA 12");
    EXPECT_EQ(visto, "MESA 12");
}

TEST(teclado_alfa, starts_from_the_text_and_takes_physical_keys) {
    QString inicio;
    quandoModal([&](QWidget* w) {
        inicio = display(w);
        // Trace after the starting "João ": b and 2 are typed, Backspace removes the 2, C is
        // added, Alt+T and the minus add nothing, and ç ends it as "João bCç". Physical letters
        // keep their case.
        QTest::keyClicks(w, "b2");
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, "C");
        QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);     // a shortcut, not a letter
        QTest::keyClick(w, Qt::Key_Minus);                    // not a letter or digit
        // The event is built by hand to carry ç as its text. sendEvent delivers it before
        // returning, so the letter is in place when Return confirms.
        QKeyEvent cedilha(QEvent::KeyPress, Qt::Key_Ccedilla, Qt::NoModifier, QString::fromUtf8("ç"));
        QApplication::sendEvent(w, &cedilha);
        QTest::keyClick(w, Qt::Key_Return);
    });
    // The routine takes and returns one byte per accented letter: ã is E3 and ç is E7, as in
    // Windows-1252.
    EXPECT_EQ(TecladoAlfaNumerico("Jo\xE3o ", false, 0, 0), "Jo\xE3o bC\xE7");
    EXPECT_EQ(inicio, QString::fromUtf8("João "));
}

TEST(teclado_alfa, masked_shows_one_star_per_character_and_returns_the_real_text) {
    QString visto;
    quandoModal([&](QWidget* w) {
        QTest::keyClicks(w, "ab");
        clica(w, "btn7");
        visto = display(w);
        QTest::keyClick(w, Qt::Key_Enter);
    });
    EXPECT_EQ(TecladoAlfaNumerico("12", true, 0, 0), "12ab7");
    // Two starting characters, two physical keys and one on-screen key give five stars.
    EXPECT_EQ(visto, "*****");
}

TEST(teclado_alfa, cancel_returns_the_starting_text_byte_for_byte) {
    struct Caso { const char* nome; std::function<void(QWidget*)> cancela; };
    const Caso casos[] = {
        {"esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"button", [](QWidget* w) { clica(w, "btnCancela"); }},
        {"window close", [](QWidget* w) { w->close(); }},
    };
    // Windows-1252 assigns no character to 81, so a trip to Unicode and back could change it; the
    // comparison is by bytes.
    const std::string inicial = "A\x81\xE9"; // an undefined byte is carried through
    for (const auto& c : casos) {
        quandoModal([&](QWidget* w) {
            // The text is really edited first, leaving "xy" after the start, so getting the start
            // back shows that cancelling drops the edits.
            QTest::keyClicks(w, "xyz");
            clica(w, "btnApaga");
            c.cancela(w);
        });
        EXPECT_EQ(TecladoAlfaNumerico(inicial, false, 0, 0), inicial) << c.nome;
    }
}

TEST(teclado_alfa, backspace_on_an_empty_text_does_nothing) {
    TfrmTecladoAlfa f("", true);
    f.show();
    QTest::keyClick(&f, Qt::Key_Backspace);
    QTest::mouseClick(f.findChild<QWidget*>("btnApaga"), Qt::LeftButton);
    EXPECT_EQ(f.Texto(), "");
    EXPECT_EQ(f.lblTexto->text(), "");
    // Typing after the two refused erasures shows that the text and its mask still move together:
    // one character, one star.
    QTest::keyClick(&f, Qt::Key_Q);
    EXPECT_EQ(f.Texto(), "q");
    EXPECT_EQ(f.lblTexto->text(), "*");
}

namespace {
// The leftmost and rightmost columns of the display holding text (pixels
// dark against its light background).
std::pair<int, int> colunasDoTexto(QWidget* display) {
    const QImage img = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int primeira = -1, ultima = -1;
    // Columns are scanned left to right. One dark pixel is enough to count a column, so the break
    // skips the rest of it; primeira keeps the first hit and ultima the latest. With no dark pixel
    // both stay -1.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                if (primeira < 0)
                    primeira = x;
                ultima = x;
                break;
            }
    return {primeira, ultima};
}
} // namespace

// A text wider than the display shows its end, the last character typed at
// the right edge and the start clipped; a text that fits starts at the left.
TEST(teclado_alfa, a_long_text_keeps_its_end_in_view) {
    // The 200 W's overflow the display, and the different ending FIM is typed afterwards, so the
    // view has to follow the typing and not just the starting text.
    TfrmTecladoAlfa f(std::string(200, 'W'), false);
    f.show();
    QTest::keyClicks(&f, "FIM");
    const int margem = f.lblTexto->margin();
    const auto [primeira, ultima] = colunasDoTexto(f.lblTexto);
    EXPECT_GE(ultima, f.lblTexto->width() - margem - 6); // "M" against the right margin
    EXPECT_LE(primeira, margem + 2);                     // clipped, not elided short
    EXPECT_EQ(f.Texto(), std::string(200, 'W') + "FIM");

    TfrmTecladoAlfa curto("Mesa 4", false);
    curto.show();
    const auto [inicio, fim] = colunasDoTexto(curto.lblTexto);
    // Three pixels either way leave room for the blank space a font puts beside its first letter.
    EXPECT_LE(std::abs(inicio - margem), 3);
    EXPECT_LT(fim, curto.lblTexto->width() / 2);
}
