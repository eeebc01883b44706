// A Qt host of its own on a compositor with no seat (weston headless), that
// has not chosen an input method: the keypad opens and closes, and the host
// is told once, on standard error, what such a host must set. Run by
// com_weston.sh.

#include "Hospedeiro.h"

#include <QApplication>

TEST_F(Hospedeiro, a_host_without_a_seat_is_told_once_to_set_the_input_method) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        << "this test runs under weston";
    ASSERT_FALSE(qEnvironmentVariableIsSet("QT_IM_MODULE"));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        quandoAbrir([](QDialog* d) { digita(d, QStringLiteral("5"), Qt::Key_Return); });
        std::string valor;
        EXPECT_TRUE(chama(valor));
        EXPECT_EQ(valor, "5");
    }
    const std::string erros = testing::internal::GetCapturedStderr();
    const std::string aviso = "QT_IM_MODULE=compose";
    std::size_t vezes = 0;
    for (auto p = erros.find(aviso); p != std::string::npos; p = erros.find(aviso, p + 1))
        ++vezes;
    EXPECT_EQ(vezes, 1u) << erros;
}
