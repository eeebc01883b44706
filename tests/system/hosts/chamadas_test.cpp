// Calls a host makes that the keypad must survive: one nested inside an open
// keypad (a host timer, the fiscal menu), the host's window deleted under
// it, a call from another thread.

#include "Hospedeiro.h"

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// What the two nested calls leave behind, read once both have returned. The values start as
// "antes" so that one a call never wrote can be told from one it did.
struct Aninhada {
    bool externo = false, interno = false;
    std::string valorExterno = "antes", valorInterno = "antes";
    void* dialogoExterno = nullptr;
    void* globalNoInterno = nullptr;
    void* globalDepoisDoInterno = nullptr;
};

} // namespace

TEST_F(Hospedeiro, a_call_from_a_host_timer_inside_an_open_keypad_keeps_each_its_own_dialog) {
    abreJanela();
    Aninhada a;
    quandoAbrir([&](QDialog* externo) {
        a.dialogoExterno = *m.frmTecladoGenerico;
        digita(externo, "12");
        // The timer fires only once control is back in an event loop, which is the open outer
        // keypad's, so the second call really starts inside the first.
        QTimer::singleShot(0, [&, externo] {
            // Set up before the call, since chama does not return until its keypad has closed.
            quandoAbrir([&](QDialog* interno) {
                a.globalNoInterno = *m.frmTecladoGenerico;
                EXPECT_NE(interno, externo);
                digita(interno, "42", Qt::Key_Return);
            });
            a.interno = chama(a.valorInterno, {"Filial", "Informe a filial"});
            a.globalDepoisDoInterno = *m.frmTecladoGenerico;
            // The outer display held "12" before the inner call, so with this "3" it must give
            // "123"; any of the inner "42" leaking into it would show in the result.
            digita(externo, "3", Qt::Key_Return);
        });
    });
    a.externo = chama(a.valorExterno);
    EXPECT_TRUE(a.interno);
    EXPECT_EQ(a.valorInterno, "42");
    EXPECT_TRUE(a.externo);
    EXPECT_EQ(a.valorExterno, "123") << "the outer keypad hands back what was typed into it";
    EXPECT_NE(a.globalNoInterno, a.dialogoExterno) << "the global names the innermost call's";
    EXPECT_EQ(a.globalDepoisDoInterno, a.dialogoExterno) << "and is given back to the outer's";
    EXPECT_EQ(*m.frmTecladoGenerico, nullptr);
}

TEST_F(Hospedeiro, a_fiscal_menu_that_opens_a_keypad_returns_to_the_keypad_below) {
    gravaParametros({{"UTILIZAIMPFIS", "true"}});
    abreJanela();
    Aninhada a;
    // The hook set next refers to this test's locals, so the module's own is kept and put back as
    // soon as the outer call returns.
    const Pkg_Wbn00738::TRelFiscais anterior = *m.RelFiscais;
    *m.RelFiscais = [&] {
        quandoAbrir([](QDialog* interno) { digita(interno, "5", Qt::Key_Return); });
        a.interno = chama(a.valorInterno, {"Caixa", "Informe o caixa"});
    };
    quandoAbrir([&](QDialog* externo) {
        // F1 runs the hook, and with it the whole inner keypad, before digita returns; the global
        // read on the next line is therefore the one left after the inner closed. "8" here and "9"
        // later make "89", without the inner "5".
        digita(externo, "8", Qt::Key_F1);
        a.globalDepoisDoInterno = *m.frmTecladoGenerico;
        a.dialogoExterno = externo;
        digita(externo, "9", Qt::Key_Return);
    });
    a.externo = chama(a.valorExterno);
    *m.RelFiscais = anterior;
    EXPECT_TRUE(a.interno);
    EXPECT_EQ(a.valorInterno, "5");
    EXPECT_TRUE(a.externo);
    EXPECT_EQ(a.valorExterno, "89");
    EXPECT_EQ(a.globalDepoisDoInterno, static_cast<void*>(a.dialogoExterno));
}

// What is open over the keypad when the host's window goes.
struct SobreOTeclado {
    const char* nome;
    int tecla; // opens it (0: nothing is opened)
    Qt::KeyboardModifiers mod;
    bool banco = false; // the station's comanda database (for the list)
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const SobreOTeclado& s, std::ostream* os) { *os << s.nome; }

class JanelaSome : public Hospedeiro, public ::testing::WithParamInterface<SobreOTeclado> {};

TEST_P(JanelaSome, the_keypad_closes_unconfirmed_and_the_next_call_works) {
    const SobreOTeclado s = GetParam();
    if (s.banco) {
        gravaParametros({{"CDFILIAL", "0001"}});
        criaBancoDemo();
    }
    // A QPointer turns null when its widget is destroyed, which is how the test later knows that
    // the window did go.
    QPointer<QWidget> janela = abreJanela();
    quandoAbrir([&](QDialog* teclado) {
        digita(teclado, "4");
        if (!s.tecla) {
            // Deleting from a timer lets this handler return first, so the window goes from within
            // the keypad's event loop. The QPointer is captured by copy.
            QTimer::singleShot(0, [janela] { delete janela.data(); });
            return;
        }
        // Armed before the key below opens the second window. The deletion is timed from inside
        // that window's handler, so it comes with both windows open, not just the keypad.
        quandoAbrir([&, teclado](QDialog* sobre) {
            EXPECT_NE(sobre, teclado);
            QTimer::singleShot(0, [janela] { delete janela.data(); });
        }, true);
        // Return on "4" would confirm it. Backspace takes the one digit away, so that Return meets
        // an empty display and brings up the message instead.
        if (s.tecla == Qt::Key_Return)
            digita(teclado, QString(), Qt::Key_Backspace); // an empty display: a message
        digita(teclado, QString(), s.tecla, s.mod);
    });
    std::string valor = "antes";
    EXPECT_FALSE(chama(valor));
    EXPECT_EQ(valor, "antes");
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(*m.frmTecladoGenerico, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A second keypad, now with no host window at all, shows that the first call left nothing
    // behind that blocks the next.
    quandoAbrir([](QDialog* teclado) { digita(teclado, "9", Qt::Key_Return); });
    valor = "antes";
    EXPECT_TRUE(chama(valor));
    EXPECT_EQ(valor, "9");
}

// Only the list case needs the demo database, as its Alt+C shows the station's open comandas.
INSTANTIATE_TEST_SUITE_P(
    hospedeiro, JanelaSome,
    ::testing::Values(SobreOTeclado{"nothing", 0, {}},
                      SobreOTeclado{"a_message", Qt::Key_Return, {}},
                      SobreOTeclado{"the_keyboard", Qt::Key_T, Qt::AltModifier},
                      SobreOTeclado{"the_list", Qt::Key_C, Qt::AltModifier, true}),
    [](const auto& i) { return std::string(i.param.nome); });

namespace {

// What the process writes on standard error while f runs.
std::string erroDe(const std::function<void()>& f) {
    // The swap is made on descriptor 2, not on a stream, so text written by the loaded module is
    // caught as well. Flushing before and after keeps earlier output out of the file and f's
    // output in it.
    std::fflush(stderr);
    char nome[] = "/tmp/hospedeiro-stderr.XXXXXX";
    const int fd = mkstemp(nome);
    const int antes = dup(2);
    dup2(fd, 2);
    f();
    std::fflush(stderr);
    dup2(antes, 2);
    close(antes);
    std::string texto;
    // Descriptors made by dup2 share one file offset, which the writes left at the end; without
    // the rewind nothing would be read.
    lseek(fd, 0, SEEK_SET);
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        texto.append(buf, std::size_t(n));
    close(fd);
    unlink(nome);
    return texto;
}

QStringList avisos;
// Collects Qt's messages rather than printing them, so they are checked on their own and do not
// add to the lines erroDe counts.
void gravaAviso(QtMsgType, const QMessageLogContext&, const QString& texto) { avisos << texto; }

} // namespace

TEST_F(Hospedeiro, a_call_from_another_thread_is_refused_before_anything_is_made) {
    abreJanela();
    const auto janelas = QApplication::topLevelWidgets().size();
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(gravaAviso);
    // Starts true, so that false afterwards can only have come from the refused call.
    bool confirmado = true;
    std::string valor = "antes";
    const std::string erro = erroDe([&] {
        // Joined inside erroDe, so the thread has finished writing before standard error is put
        // back and before its results are read.
        std::thread t([&] { confirmado = chama(valor); });
        t.join();
    });
    QTest::qWait(50); // anything posted from that thread would arrive now
    qInstallMessageHandler(anterior);
    EXPECT_FALSE(confirmado);
    EXPECT_EQ(valor, "antes");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), janelas) << "no widget made";
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
    // One newline means one line of explanation: neither silence nor a second message.
    EXPECT_EQ(std::count(erro.begin(), erro.end(), '\n'), 1) << erro;
    EXPECT_NE(erro.find("thread"), std::string::npos) << erro;
    EXPECT_EQ(erro.find("mensagem:"), std::string::npos) << "no message box: " << erro;
}

// Masked entry with the installed alphanumeric keyboard: it is given the
// digits typed before (shown masked) and hands back what it edited, or
// them untouched on Esc.
struct TecladoMascarado {
    // noTeclado is typed into the alphanumeric keyboard, tecla then closes it, and valor is what
    // the keypad must hand back.
    const char* nome;
    const char* noTeclado;
    int tecla;
    const char* valor;
};

void PrintTo(const TecladoMascarado& t, std::ostream* os) { *os << t.nome; }

class Mascarado : public Hospedeiro, public ::testing::WithParamInterface<TecladoMascarado> {};

TEST_P(Mascarado, the_keyboard_edits_the_hidden_value) {
    const TecladoMascarado t = GetParam();
    QString mostrado, display;
    quandoAbrir([&](QDialog* teclado) {
        quandoAbrir([&](QDialog* alfa) {
            if (auto* l = alfa->findChild<QLabel*>(QStringLiteral("lblTexto")))
                mostrado = l->text();
            digita(alfa, QString::fromLatin1(t.noTeclado), t.tecla);
        }, true);
        // Returns once the keyboard has closed, so lblInfo below is read with the edited value
        // already in the display, and before Return closes the keypad.
        digita(teclado, "123", Qt::Key_T, Qt::AltModifier);
        if (auto* l = teclado->findChild<QLabel*>(QStringLiteral("lblInfo")))
            display = l->text();
        digita(teclado, QString(), Qt::Key_Return);
    });
    std::string valor = "antes";
    Chamada c;
    c.mascarado = true;
    EXPECT_TRUE(chama(valor, c));
    EXPECT_EQ(mostrado, QStringLiteral("***")) << "the keyboard shows the digits masked";
    EXPECT_EQ(valor, t.valor);
    // One asterisk per character: "123ab" must show as five.
    EXPECT_EQ(display, QString(int(std::strlen(t.valor)), QLatin1Char('*')));
}

INSTANTIATE_TEST_SUITE_P(hospedeiro, Mascarado,
                         ::testing::Values(TecladoMascarado{"escape", "", Qt::Key_Escape, "123"},
                                           TecladoMascarado{"typed", "ab", Qt::Key_Return, "123ab"}),
                         [](const auto& i) { return std::string(i.param.nome); });

namespace {

// Counts the pixels of exact white in area; blended edges of a glyph do not count. QRect's bottom
// and right lie inside the rectangle, hence <=: QRect(20, 8, 30, 30) covers x 20 to 49 and y 8 to
// 37. The area must lie within the image.
int brancos(const QImage& img, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixelColor(x, y) == QColor(Qt::white);
    return n;
}

} // namespace

// Whatever palette the host has, a held key is a black face with its white
// text: a digit key and the search key.
TEST_F(Hospedeiro, a_pressed_key_is_black_with_white_text_under_the_hosts_palette) {
    const QPalette anterior = QApplication::palette();
    QPalette host = anterior;
    host.setColor(QPalette::WindowText, QColor(0xC0, 0x10, 0x10));
    host.setColor(QPalette::Window, QColor(0x10, 0x10, 0xC0));
    host.setColor(QPalette::ButtonText, QColor(0x10, 0xC0, 0x10));
    QApplication::setPalette(host);
    struct Visto { QColor face; int brancosNoTexto = 0; };
    std::map<std::string, Visto> vistos;
    quandoAbrir([&](QDialog* d) {
        for (const char* nome : {"sbt1", "spbPesqCons"}) {
            auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(nome));
            ASSERT_NE(b, nullptr) << nome;
            // The picture is taken between press and release, as the black face exists only while
            // the key is held.
            QTest::mousePress(b, Qt::LeftButton);
            const QImage img = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
            Visto& v = vistos[nome];
            // Sampled 6 pixels from the left edge, clear of the digit's area, which starts at x
            // 20. The second letter of the name then picks the text's area: "sbt1" has b and takes
            // the middle, "spbPesqCons" has p and takes the strip at the bottom.
            v.face = img.pixelColor(6, img.height() / 2);
            // The text: the digit in the middle, "Alt + C" under the glyph.
            v.brancosNoTexto = brancos(img, nome[1] == 'b' ? QRect(20, 8, 30, 30)
                                                           : QRect(0, img.height() - 18, img.width(), 16));
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, -5)); // released outside: no click
        }
        digita(d, QString(), Qt::Key_Escape);
    });
    std::string valor;
    Chamada c;
    c.titulo = "Informe a comanda";
    chama(valor, c);
    // Put back before the checks, since the palette belongs to the whole application and would
    // carry over into later tests.
    QApplication::setPalette(anterior);
    for (const char* nome : {"sbt1", "spbPesqCons"}) {
        EXPECT_EQ(vistos[nome].face.name().toStdString(), "#000000") << nome;
        // A key never photographed gets a fresh entry here with 0 white pixels, so this check
        // fails for it.
        EXPECT_GT(vistos[nome].brancosNoTexto, 10) << nome << ": its text is white";
    }
}
