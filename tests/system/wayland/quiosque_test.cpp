// Under cage (a kiosk compositor, here with no input device): the host's
// window fills the screen, and the keypad opens over it, modal, at its own
// size, taking keys and taps. Run by quiosque.sh inside cage.

#include "Hospedeiro.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

TEST_F(Hospedeiro, the_hosts_window_fills_the_kiosk_and_the_keypad_opens_over_it) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        << "this test runs under cage";
    auto* janela = new QWidget;
    janela->setObjectName(QStringLiteral("janelaDoHost"));
    janela->resize(640, 480);
    janela->show();
    const QSize tela = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(esperaAte([&] { return janela->frameGeometry().size() == tela; }, 10000))
        << "the host's window is " << janela->frameGeometry().width() << "x" << janela->frameGeometry().height() << ", the screen "
        << tela.width() << "x" << tela.height();

    QWindow* pai = nullptr;
    QSize tamanho;
    bool modal = false;
    quandoAbrir([&](QDialog* d) {
        pai = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
        tamanho = d->size();
        modal = d->isModal() && QApplication::activeModalWidget() == d;
        digita(d, QStringLiteral("42"));
        if (QWidget* sete = d->findChild<QWidget*>(QStringLiteral("sbt7")))
            QTest::mouseClick(sete, Qt::LeftButton);
        else
            ADD_FAILURE() << "the keypad has no key sbt7";
        digita(d, QString(), Qt::Key_Return);
    });
    std::string valor = "antes";
    EXPECT_TRUE(chama(valor));
    EXPECT_EQ(valor, "427");
    EXPECT_EQ(pai, janela->windowHandle()) << "the keypad is not kept above the host's window";
    EXPECT_EQ(tamanho, QSize(271, 375));
    EXPECT_TRUE(modal);
}
