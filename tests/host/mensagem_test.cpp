// The message box: how it closes, what it shows, where it opens, and the
// presenter and observer seams.

#include "GravadorMensagens.h"
#include "ModalTeste.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/Mensagem.h"
#include "host/dll/TBlendedBitBtn.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace dll;

namespace {

// The call blocks while the box is open, so a test must arm quandoModal first and close the box
// from its callback.
void mostra(const std::string& texto, TTipoMsg tipo = tmAviso, const std::string& esquema = "") {
    Mensagem(texto, "", "N", "N", tipo, "", esquema, 0, nullptr);
}

void teclaRepetida(QWidget* w, Qt::Key tecla) {
    // The last argument marks the event as an auto-repeat, which QTest::keyClick has no way to do.
    // sendEvent delivers it at once, so the event may live on the stack.
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &e);
}

// Filled from the callback and checked after the box has closed. The flags start false, so a box
// that did not open fails the checks instead of passing them by default.
struct Visto {
    bool abriu = false;
    bool abertoDepoisDoIgnorado = false;
    QString objeto;
    QString texto;
};

} // namespace

// Each way of closing, after keys and clicks that must not close it.
TEST(caixa_mensagem, closes_on_enter_esc_click_and_window_close_only) {
    struct Caso { const char* nome; std::function<void(QWidget*)> fecha; };
    const Caso casos[] = {
        {"enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"keypad enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"ok click", [](QWidget* w) { QTest::mouseClick(w->findChild<QWidget*>("btnOk"), Qt::LeftButton); }},
        {"window close", [](QWidget* w) { w->close(); }},
    };
    for (const auto& c : casos) {
        Visto visto;
        quandoModal([&](QWidget* w) {
            visto.abriu = true;
            visto.objeto = w->objectName();
            QTest::keyClick(w, Qt::Key_A);
            QTest::keyClick(w, Qt::Key_Space);
            QTest::keyClick(w, Qt::Key_1);
            // Without this rule, holding Enter to end an entry would close the message that the
            // entry brought up before it could be read.
            teclaRepetida(w, Qt::Key_Return); // Enter still held from the keypad
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(w->findChild<QWidget*>("lblMensagem"), Qt::LeftButton);
            // Taken after the six ignored inputs and before the real one, so a box closed too
            // early is told apart from one closed by the case's own means.
            visto.abertoDepoisDoIgnorado = w->isVisible();
            c.fecha(w);
        });
        mostra("Valor inv\xE1lido.");
        EXPECT_TRUE(visto.abriu) << c.nome;
        EXPECT_EQ(visto.objeto, "frmMensagem") << c.nome;
        EXPECT_TRUE(visto.abertoDepoisDoIgnorado) << c.nome;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.nome;
    }
}

TEST(caixa_mensagem, shows_the_windows_1252_text_plain_and_wrapped) {
    // The literal is split after \xF3 because d is a hexadecimal digit: written together, the
    // escape would run on into the word.
    const std::string texto = "C\xF3" "digo NSU deve ser informado. <b>sem negrito</b>";
    QString mostrado;
    bool quebra = false;
    bool botaoGrande = false;
    bool semFoco = false;
    quandoModal([&](QWidget* w) {
        auto* l = filho<QLabel>(w, "lblMensagem");
        auto* b = filho<TBlendedBitBtn>(w, "btnOk");
        mostrado = l->text();
        // Plain text format is what leaves the <b> tags on show as typed; the label's automatic
        // format could take them for markup.
        quebra = l->wordWrap() && l->textFormat() == Qt::PlainText;
        botaoGrande = b->text() == "OK" && b->width() >= 120 && b->height() >= 48;
        semFoco = b->focusPolicy() == Qt::NoFocus;
        QTest::keyClick(w, Qt::Key_Return);
    });
    mostra(texto);
    EXPECT_EQ(mostrado, QString::fromUtf8("Código NSU deve ser informado. <b>sem negrito</b>"));
    EXPECT_TRUE(quebra);
    EXPECT_TRUE(botaoGrande);
    EXPECT_TRUE(semFoco);
}

TEST(caixa_mensagem, a_long_text_wraps_and_the_box_stays_on_the_screen) {
    struct Caso { int palavras; };
    // The first text has 480 characters of words and must simply wrap; the second has 24,000, more
    // than a screen holds, so the box must stop growing. Both end in 120 letters that offer no
    // blank to break at.
    for (const Caso c : {Caso{60}, Caso{3000}}) {
        std::string longo;
        for (int i = 0; i < c.palavras; ++i)
            longo += "palavra ";
        longo += std::string(120, 'X'); // one run without blanks
        QRect caixa, ok, tela;
        int alturaTexto = 0, linha = 0;
        quandoModal([&](QWidget* w) {
            auto* l = filho<QLabel>(w, "lblMensagem");
            caixa = w->frameGeometry();
            // The position is the button's real one, but the size is fixed here at 160 by 60 and
            // does not follow the button's own.
            ok = QRect(filho<QWidget>(w, "btnOk")->mapToGlobal(QPoint(0, 0)), QSize(160, 60));
            alturaTexto = l->height();
            linha = l->fontMetrics().height();
            tela = w->screen()->availableGeometry();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        mostra(longo);
        EXPECT_TRUE(tela.contains(caixa)) << c.palavras;
        EXPECT_TRUE(tela.contains(ok)) << c.palavras;
        // Height is measured in lines of the label's own font, so the bound of five lines holds at
        // different font sizes.
        EXPECT_GE(alturaTexto, 5 * linha) << c.palavras;
    }
}

namespace {
QStringList avisosQt;
// Qt takes a plain function pointer as its handler, so this cannot be a lambda that captures, and
// the list it fills lives outside the test.
void gravaAvisoQt(QtMsgType, const QMessageLogContext&, const QString& texto) {
    // The offscreen platform's own notice says nothing of the box.
    if (!texto.contains(QLatin1String("propagateSizeHints")))
        avisosQt << texto;
}
} // namespace

// The keypad's default message for an empty value may itself be empty.
TEST(caixa_mensagem, an_empty_text_is_sized_without_a_warning) {
    QSize tamanho;
    quandoModal([&](QWidget* w) {
        tamanho = w->size();
        QTest::keyClick(w, Qt::Key_Return);
    });
    avisosQt.clear();
    // The handler covers only the life of the box and is put back before the checks, so that
    // warnings from other tests do not go to the list.
    const QtMessageHandler anterior = qInstallMessageHandler(gravaAvisoQt);
    mostra("");
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(avisosQt.isEmpty()) << avisosQt.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(tamanho.width(), 280);
    EXPECT_GE(tamanho.height(), 60 + 40);
}

// Kinds and schemes each have a look of their own.
TEST(caixa_mensagem, look_follows_kind_and_scheme) {
    struct Caso { TTipoMsg tipo; std::string esquema; };
    const Caso casos[] = {{tmInformacao, ""}, {tmConfirmacao, ""}, {tmAviso, ""}, {tmErro, ""},
                          {tmAviso, "002"}, {tmErro, "002"}};
    std::vector<std::pair<QColor, QColor>> looks;
    for (const auto& c : casos) {
        // The box is built but not shown: its colours are settled by the constructor, so no
        // callback is needed to close it.
        const CaixaMensagem caixa(MensagemInfo{"x", "", "N", "N", c.tipo, "", c.esquema, 0, nullptr});
        EXPECT_EQ(caixa.btnOk->Color(), caixa.corDestaque());
        looks.emplace_back(caixa.corDestaque(), caixa.corFundo());
    }
    // Entries 0 to 3 are the four kinds without a scheme. They make six pairs, and the accents of
    // each pair must differ.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(looks[i].first, looks[j].first) << "kinds " << i << " and " << j;
    // Entries 2 and 4 are both tmAviso, without a scheme and with "002". Entry 5 is tmErro under
    // "002", so the last check shows that the background depends on the scheme and not on the
    // kind.
    EXPECT_EQ(looks[2].first, looks[4].first);  // the scheme keeps the kind's accent
    EXPECT_NE(looks[2].second, looks[4].second); // and changes the background
    EXPECT_EQ(looks[0].second, looks[3].second);
    EXPECT_EQ(looks[4].second, looks[5].second);
}

TEST(mensagem, presenter_seam_records_every_argument_instead_of_showing) {
    GravadorMensagens gravador;
    // The arguments have distinct values where their meaning differs, so two swapped on the way to
    // the record would show. No callback is armed: if the box did open here, nothing would close
    // it.
    Mensagem("texto", "titulo", "N", "S", tmErro, "compl", "002", 7, nullptr);
    ASSERT_EQ(gravador.mensagens().size(), 1u);
    const MensagemInfo& m = gravador.mensagens()[0];
    EXPECT_EQ(m.texto, "texto");
    EXPECT_EQ(m.titulo, "titulo");
    EXPECT_EQ(m.opcao1, "N");
    EXPECT_EQ(m.opcao2, "S");
    EXPECT_EQ(m.tipo, tmErro);
    EXPECT_EQ(m.complemento, "compl");
    EXPECT_EQ(m.idEsquema, "002");
    EXPECT_EQ(m.tempo, 7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(mensagem, restoring_the_previous_presenter_brings_the_box_back) {
    { GravadorMensagens gravador; }
    bool abriu = false;
    quandoModal([&](QWidget* w) {
        abriu = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    mostra("de volta");
    EXPECT_TRUE(abriu);
}

TEST(mensagem, observer_hears_each_message_before_it_is_presented) {
    std::vector<std::string> ordem;
    // Both lambdas write to the same local vector, which is how the order between them is seen.
    // They hold it by reference, so both must be removed before the test ends.
    DefineObservadorMensagem([&](const MensagemInfo& m) { ordem.push_back("observador " + m.texto); });
    const auto anterior =
        DefineApresentadorMensagem([&](const MensagemInfo& m) { ordem.push_back("apresentador " + m.texto); });
    mostra("um");
    mostra("dois", tmErro);
    // DefineApresentadorMensagem returned the presenter it replaced; handing that back restores
    // it, and the empty function below clears the observer.
    DefineApresentadorMensagem(anterior);
    DefineObservadorMensagem({});
    bool caixa = false;
    quandoModal([&](QWidget* w) {
        caixa = true;
        QTest::keyClick(w, Qt::Key_Return);
    });
    mostra("tres"); // heard by no one now, shown in the box
    EXPECT_TRUE(caixa);
    const std::vector<std::string> esperado = {"observador um", "apresentador um", "observador dois",
                                               "apresentador dois"};
    // "tres" is missing from the four entries because it was sent after both lambdas had been
    // removed.
    EXPECT_EQ(ordem, esperado);
}
