// On a real X server with a window manager (openbox): the keypad's frame is
// centred over the host's active window, or over the screen when the host
// has none, within a pixel.

#include "Hospedeiro.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {

// A window's frame once the window manager has placed it and said so: the
// same for a fifth of a second, which a loaded machine's late configure
// events cannot fake.
QRect quadroAssentado(QWidget* w) {
    QRect ultimo;
    int iguais = 0;
    for (int i = 0; i < 300 && iguais < 10; ++i) {
        QTest::qWait(20);
        const QRect agora = w->frameGeometry();
        iguais = agora == ultimo && w->isVisible() ? iguais + 1 : 0;
        ultimo = agora;
    }
    return ultimo;
}

// The host's window with its frame known: the window manager tells it late.
QRect quadroDaJanela(QWidget* janela) {
    esperaAte([janela] { return janela->frameGeometry() != janela->geometry(); }, 2000);
    return quadroAssentado(janela);
}

// The centre of the keypad's frame, once placed; whether it is within a
// pixel of esperado.
::testing::AssertionResult centradoEm(const std::function<bool(std::string&)>& chama,
                                      const QPoint& esperado) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return ::testing::AssertionFailure() << "this test needs a real X server";
    QRect teclado;
    quandoAbrir([&](QDialog* d) {
        teclado = quadroAssentado(d);
        digita(d, QString(), Qt::Key_Escape);
    });
    std::string valor;
    chama(valor);
    const QPoint visto = teclado.center();
    if (teclado.isValid() && std::abs(visto.x() - esperado.x()) <= 1 &&
        std::abs(visto.y() - esperado.y()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the keypad's frame " << teclado.x() << "," << teclado.y()
                                         << " " << teclado.width() << "x" << teclado.height()
                                         << " has its centre at " << visto.x() << "," << visto.y()
                                         << ", not " << esperado.x() << "," << esperado.y();
}

} // namespace

TEST_F(Hospedeiro, the_keypad_is_centred_over_the_hosts_window) {
    QWidget* janela = abreJanela(QRect(90, 70, 760, 520));
    EXPECT_TRUE(centradoEm([this](std::string& v) { return chama(v); }, quadroDaJanela(janela).center()));
}

TEST_F(Hospedeiro, with_no_host_window_the_keypad_is_centred_on_the_screen) {
    EXPECT_TRUE(centradoEm([this](std::string& v) { return chama(v); },
                           QGuiApplication::primaryScreen()->availableGeometry().center()));
}
