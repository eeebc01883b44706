/*
 * Runs the keypad from the side of the program that calls it. Each test gets a temporary station
 * directory through the environment, which the helper programs then fill with parameters or a
 * database. Because the keypad call blocks in its own modal loop, a test arms quandoAbrir before
 * calling chama, and the timer's action then types with digita from inside that loop. TearDown
 * closes what is still modal and deletes the host windows.
 */
#include "Hospedeiro.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

void Hospedeiro::SetUp() {
    ASSERT_TRUE(m.erro.empty()) << m.erro;
    qputenv("ZEL_DIR_ESTACAO", estacao_.path().toLocal8Bit());
    // The station's own embedded database, whatever the run's setting.
    qunsetenv("ZEL_STRING_CONEXAO");
}

void Hospedeiro::TearDown() {
    // A keypad left open by a failed test is closed, so the next one starts clean.
    for (int i = 0; i < 8; ++i) {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            break;
        ADD_FAILURE() << "a modal window was left open: " << d->objectName().toStdString();
        d->done(QDialog::Rejected);
        QTest::qWait(20);
    }
    // abreJanela gives its windows no parent, so they are found by object name and deleted here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("janelaDoHost"))
            delete w;
}

bool Hospedeiro::chama(std::string& valor, const Chamada& c) {
    return m.teclado(valor, c.cabecalho, c.titulo, c.msgVazio, 10, false, false, c.mascarado, "",
                     false);
}

void Hospedeiro::gravaParametros(const std::map<std::string, std::string>& campos) {
    QStringList args{"write", estacao_.filePath("PARAMETROSZEL.CDS")};
    for (const auto& [k, v] : campos)
        args << QString::fromStdString(k + "=" + v);
    QProcess p;
    p.start(QString::fromStdString(programaInstalado("zelparam")), args);
    // A failed ASSERT leaves only this function, and the calling test carries on unless it checks
    // for a fatal failure.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void Hospedeiro::criaBancoDemo() {
    QProcess p;
    p.start(QString::fromStdString(programaInstalado("zeldb")), {"init", "--demo"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QWidget* Hospedeiro::abreJanela(const QRect& geometria) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("janelaDoHost"));
    w->setWindowTitle(QStringLiteral("host"));
    w->setGeometry(geometria);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(esperaAte([w] { return QApplication::activeWindow() == w; }))
        << "the host's window did not become active";
    return w;
}

void quandoAbrir(std::function<void(QDialog*)> acao, bool qualquer) {
    auto* espera = new QTimer;
    espera->setInterval(5);
    auto passados = std::make_shared<int>(0);
    QObject::connect(espera, &QTimer::timeout, [espera, acao, qualquer, passados] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool eTeclado = d && d->objectName() == QLatin1String("frmTecladoGenerico");
        // The "visto" mark keeps a second quandoAbrir, armed inside acao, from taking the same
        // dialog again instead of the next one.
        if (d && d->isVisible() && (qualquer || eTeclado) && !d->property("visto").toBool()) {
            d->setProperty("visto", true);
            // Stopped before acao runs, since acao may spin the event loop and this timer would
            // fire again within it.
            espera->stop();
            espera->deleteLater();
            acao(d);
            return;
        }
        // At 5 ms a tick, 1000 ticks give up after about 5 seconds.
        if (++*passados > 1000) {
            espera->stop();
            espera->deleteLater();
            ADD_FAILURE() << "no modal window opened";
        }
    });
    espera->start();
}

void digita(QWidget* w, const QString& texto, int tecla, Qt::KeyboardModifiers mod) {
    const QPointer<QWidget> alvo(w);
    if (!texto.isEmpty())
        QTest::keyClicks(w, texto);
    // The typed text may already have closed and destroyed w, which leaves alvo null.
    if (tecla && alvo)
        QTest::keyClick(w, Qt::Key(tecla), mod);
    // A keypad's database call runs on the data thread: the operator waits
    // for its sign to go (the list shown and closed, the card looked up).
    esperaAte([&] {
        const QWidget* aviso = alvo ? alvo->findChild<QWidget*>(QStringLiteral("avisoConsulta")) : nullptr;
        return !aviso || !aviso->isVisible();
    }, 20000);
}

bool esperaAte(const std::function<bool()>& condicao, int limiteMs) {
    // 3000 ms makes at most 300 waits of 10 ms. The condition is evaluated once more on return, so
    // it must bear repeated calls.
    for (int i = 0; i < limiteMs / 10 && !condicao(); ++i)
        QTest::qWait(10);
    return condicao();
}
