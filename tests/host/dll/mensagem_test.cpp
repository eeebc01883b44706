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

// Calls the nine-argument form of Mensagem with no title, both options "N", no complement, a time
// of 0 and no dataset. With no other presenter installed this opens the box modally and returns
// only once it has closed, so a test has to arm quandoModal before calling it.
void mostra(const std::string& texto, TTipoMsg tipo = tmAviso, const std::string& esquema = "") {
    Mensagem(texto, "", "N", "N", tipo, "", esquema, 0, nullptr);
}

// QTest::keyClick sends a press marked as not repeated, so a held key has to be built by hand: the
// last constructor argument sets the auto-repeat flag. sendEvent delivers it synchronously, so its
// effect can be checked on the next line, and no release follows it.
void teclaRepetida(QWidget* w, Qt::Key tecla) {
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &e);
}

// Filled in by the callback while the box is open and read after mostra has returned. The flags
// start as false, so a callback that did not run makes the expectations fail instead of passing
// unnoticed.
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
        // Registered before mostra, because mostra blocks while the box is open. The callback gets
        // the open box, tries the input that must be ignored, and ends with the one action under
        // test.
        quandoModal([&](QWidget* w) {
            visto.abriu = true;
            visto.objeto = w->objectName();
            QTest::keyClick(w, Qt::Key_A);
            QTest::keyClick(w, Qt::Key_Space);
            QTest::keyClick(w, Qt::Key_1);
            teclaRepetida(w, Qt::Key_Return); // Enter still held from the keypad
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
            // A click on the text goes to the label, a child widget, and not to the box as the
            // click at (5, 5) does, so both paths are tried.
            QTest::mouseClick(w->findChild<QWidget*>("lblMensagem"), Qt::LeftButton);
            // Must be read before c.fecha: after it, a box closed by a stray key could not be told
            // from one closed by the intended action.
            visto.abertoDepoisDoIgnorado = w->isVisible();
            c.fecha(w);
        });
        mostra("Valor inv\xE1lido.");
        EXPECT_TRUE(visto.abriu) << c.nome;
        EXPECT_EQ(visto.objeto, "frmMensagem") << c.nome;
        EXPECT_TRUE(visto.abertoDepoisDoIgnorado) << c.nome;
        // mostra has returned here; no modal window may be left behind to block the next case.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.nome;
    }
}

TEST(caixa_mensagem, shows_the_windows_1252_text_plain_and_wrapped) {
    // The literal is split after \xF3 because a hex escape takes in every hex digit that follows,
    // and the "d" of "digo" is one: unsplit, it would be read as \xF3d, which does not fit a char.
    // The byte F3 is "ó" in Windows-1252, and the expected value below spells the same letter in
    // UTF-8.
    const std::string texto = "C\xF3" "digo NSU deve ser informado. <b>sem negrito</b>";
    QString mostrado;
    bool quebra = false;
    bool botaoGrande = false;
    bool semFoco = false;
    quandoModal([&](QWidget* w) {
        auto* l = filho<QLabel>(w, "lblMensagem");
        auto* b = filho<TBlendedBitBtn>(w, "btnOk");
        mostrado = l->text();
        // QLabel::text() gives back the string as it was set even when the label renders it as
        // rich text, so seeing the tags in it proves nothing. The PlainText format is what makes
        // the label draw <b> literally.
        quebra = l->wordWrap() && l->textFormat() == Qt::PlainText;
        botaoGrande = b->text() == "OK" && b->width() >= 120 && b->height() >= 48;
        // Without focus the button cannot take Space as a press, which fits with Space being among
        // the keys that must leave the box open.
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
    // 60 words of 8 characters plus the run of 120 make 600 characters; 3000 words make 24120. The
    // first needs ordinary wrapping, the second is far more text than a box of screen height can
    // show at once.
    for (const Caso c : {Caso{60}, Caso{3000}}) {
        std::string longo;
        for (int i = 0; i < c.palavras; ++i)
            longo += "palavra ";
        // Word wrap breaks at blanks, so this run is the part that could push the box wider than
        // the screen.
        longo += std::string(120, 'X'); // one run without blanks
        QRect caixa, ok, tela;
        int alturaTexto = 0, linha = 0;
        quandoModal([&](QWidget* w) {
            auto* l = filho<QLabel>(w, "lblMensagem");
            // frameGeometry includes the window frame, so the title bar and borders have to fit on
            // the screen too, not just the contents.
            caixa = w->frameGeometry();
            // mapToGlobal turns the button's own corner into screen coordinates, to match
            // availableGeometry. The size is written out here as 160 by 60 and not read from the
            // button.
            ok = QRect(filho<QWidget>(w, "btnOk")->mapToGlobal(QPoint(0, 0)), QSize(160, 60));
            alturaTexto = l->height();
            linha = l->fontMetrics().height();
            tela = w->screen()->availableGeometry();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        mostra(longo);
        EXPECT_TRUE(tela.contains(caixa)) << c.palavras;
        EXPECT_TRUE(tela.contains(ok)) << c.palavras;
        // The label has to be at least five lines of its own font high, which shows that the text
        // was really wrapped and not laid out on one or two cut-off lines.
        EXPECT_GE(alturaTexto, 5 * linha) << c.palavras;
    }
}

namespace {
// Kept at namespace scope because qInstallMessageHandler takes a plain function pointer, so the
// handler cannot capture a local list.
QStringList avisosQt;
void gravaAvisoQt(QtMsgType, const QMessageLogContext&, const QString& texto) {
    // The offscreen platform's own notice says nothing of the box.
    if (!texto.contains(QLatin1String("propagateSizeHints")))
        avisosQt << texto;
}
} // namespace

// The keypad's default message for an empty value may itself be empty.
TEST(caixa_mensagem, an_empty_text_is_sized_without_a_warning) {
    // A default QSize is -1 by -1, so the minimum checks at the end also fail if the box did not
    // open.
    QSize tamanho;
    quandoModal([&](QWidget* w) {
        tamanho = w->size();
        QTest::keyClick(w, Qt::Key_Return);
    });
    avisosQt.clear();
    // Installed just around the call that shows the box, and put back before the expectations run,
    // so that warnings from elsewhere are not counted and later tests get the usual handler.
    const QtMessageHandler anterior = qInstallMessageHandler(gravaAvisoQt);
    mostra("");
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(avisosQt.isEmpty()) << avisosQt.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(tamanho.width(), 280);
    EXPECT_GE(tamanho.height(), 60 + 40);
}

// Each kind has a look of its own, the same whatever scheme the caller passes.
TEST(caixa_mensagem, one_look_per_kind) {
    const TTipoMsg tipos[] = {tmInformacao, tmConfirmacao, tmAviso, tmErro};
    std::vector<QColor> destaques;
    for (TTipoMsg tipo : tipos) {
        std::vector<std::pair<QColor, QColor>> porEsquema;
        for (const char* esquema : {"", "002", "001"}) {
            // The box is built but not shown, since its colours can be read straight after
            // construction. Four kinds with three schemes make twelve boxes, and no callback is
            // needed.
            const CaixaMensagem caixa(MensagemInfo{"x", "", "N", "N", tipo, "", esquema, 0, nullptr, {}, {}});
            EXPECT_EQ(caixa.btnOk->Color(), caixa.corDestaque());
            porEsquema.emplace_back(caixa.corDestaque(), caixa.corFundo());
        }
        // Each entry pairs the accent with the background, so a scheme that altered either one
        // would fail.
        EXPECT_EQ(porEsquema[0], porEsquema[1]) << "kind " << tipo;
        EXPECT_EQ(porEsquema[0], porEsquema[2]) << "kind " << tipo;
        destaques.push_back(porEsquema[0].first);
    }
    // Compares every pair of kinds once, six for the four. Only the accents have to differ; two
    // kinds may share a background.
    for (std::size_t i = 0; i < destaques.size(); ++i)
        for (std::size_t j = i + 1; j < destaques.size(); ++j)
            EXPECT_NE(destaques[i], destaques[j]) << "kinds " << i << " and " << j;
}

// A failure's technical cause stays out of the first view; "Detalhes" shows
// it and hides it again, and the box stays on the screen either way.
TEST(caixa_mensagem, the_detail_waits_behind_its_button) {
    const std::string frase = "N\xE3o foi poss\xEDvel buscar as comandas. Verifique a conex\xE3o com o servidor e tente novamente.";
    const std::string detalhe = "could not connect to server: Connection refused (0x274D) /var/run/postgresql";
    GravadorMensagens gravador; // the box is shown here, by hand
    bool escondido = false, mostrado = false, escondeDeNovo = false, naTela = false, semDetalheNoTexto = false,
         inteiros = false;
    QString textoDetalhe, rotulo;
    quandoModal([&](QWidget* w) {
        // An unchecked cast: it holds because Mostra below opens a CaixaMensagem, and it gives
        // access to the members directly.
        auto* caixa = static_cast<CaixaMensagem*>(w);
        ASSERT_NE(caixa->btnDetalhes, nullptr);
        rotulo = caixa->btnDetalhes->text();
        // 0x274D occurs in the detail and not in the sentence, so finding it in the main label
        // would mean that the cause had leaked into the first view.
        semDetalheNoTexto = !caixa->lblMensagem->text().contains("0x274D");
        escondido = !caixa->lblDetalhe->isVisible();
        QTest::mouseClick(caixa->btnDetalhes, Qt::LeftButton);
        mostrado = caixa->lblDetalhe->isVisible();
        // Both stand whole in the box: nothing clipped by a scroll bar.
        inteiros = caixa->lblMensagem->visibleRegion().boundingRect() == caixa->lblMensagem->rect() &&
                   caixa->lblDetalhe->visibleRegion().boundingRect() == caixa->lblDetalhe->rect();
        textoDetalhe = caixa->lblDetalhe->text();
        const QRect tela = w->screen()->availableGeometry();
        // Measured while the detail is open, when the box needs the most room; the button is
        // checked apart, as it must stay reachable to close the box.
        naTela = tela.contains(w->frameGeometry()) &&
                 tela.contains(QRect(caixa->btnOk->mapToGlobal(QPoint(0, 0)), caixa->btnOk->size()));
        QTest::mouseClick(caixa->btnDetalhes, Qt::LeftButton);
        escondeDeNovo = !caixa->lblDetalhe->isVisible();
        QTest::keyClick(w, Qt::Key_Return);
    });
    // Mostra is called directly, so the box opens although the recorder is the installed
    // presenter. The last two values are the detail and the operation.
    CaixaMensagem::Mostra(MensagemInfo{frase, "", "N", "N", tmErro, "", "", 0, nullptr, detalhe, "getConsComan"});
    EXPECT_EQ(rotulo, "Detalhes");
    EXPECT_TRUE(semDetalheNoTexto);
    EXPECT_TRUE(escondido);
    EXPECT_TRUE(mostrado);
    EXPECT_TRUE(inteiros);
    // Zero-width spaces (U+200B) are invisible places where a line may break. They are removed
    // before comparing, so the label may contain them but must otherwise hold the detail
    // unchanged.
    EXPECT_EQ(textoDetalhe.remove(QChar(0x200B)).toStdString(), detalhe);
    EXPECT_TRUE(naTela);
    EXPECT_TRUE(escondeDeNovo);

    // A message without a detail has no such button.
    const CaixaMensagem simples(MensagemInfo{"Valor inv\xE1lido.", "", "N", "N", tmAviso, "", "", 0, nullptr, {}, {}});
    EXPECT_EQ(simples.btnDetalhes, nullptr);
    EXPECT_EQ(simples.findChild<QWidget*>("btnDetalhes"), nullptr);
}

TEST(mensagem, an_exception_carries_its_sentence_and_detail_apart_to_the_presenter) {
    GravadorMensagens gravador;
    try {
        throw zel::Exception("N\xE3o foi poss\xEDvel ler o cart\xE3o. Aproxime-o de novo.", "SCardTransmit: 0x80100016");
    } catch (const zel::Exception& e) {
        Mensagem(e, "leitura do cart\xE3o", tmErro, "002");
    }
    // ASSERT and not EXPECT, because the next line indexes the first message and would read past
    // the end of an empty list.
    ASSERT_EQ(gravador.mensagens().size(), 1u);
    const MensagemInfo& m = gravador.mensagens()[0];
    EXPECT_EQ(m.texto, "N\xE3o foi poss\xEDvel ler o cart\xE3o. Aproxime-o de novo.");
    EXPECT_EQ(m.detalhe, "SCardTransmit: 0x80100016");
    EXPECT_EQ(m.operacao, "leitura do cart\xE3o");
    EXPECT_EQ(m.tipo, tmErro);
    EXPECT_EQ(m.idEsquema, "002");
    // A single text stays whole, with no detail.
    EXPECT_EQ(zel::Exception("tudo junto: 0x1").detail(), "");
}

// Nearly every argument has a value of its own, such as "N" and "S" for the two options, so two
// fields swapped on the way to the presenter would show up.
TEST(mensagem, presenter_seam_records_every_argument_instead_of_showing) {
    GravadorMensagens gravador;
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

// The recorder lives only inside its own block. Its destructor has to reinstate the presenter it
// replaced, or mostra below would be recorded or lost instead of opening the box.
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
    DefineObservadorMensagem([&](const MensagemInfo& m) { ordem.push_back("observador " + m.texto); });
    // The setter returns the presenter that was in place, which is kept so it can be put back.
    const auto anterior =
        DefineApresentadorMensagem([&](const MensagemInfo& m) { ordem.push_back("apresentador " + m.texto); });
    mostra("um");
    mostra("dois", tmErro);
    // Both callbacks hold a reference to the local ordem and are installed beyond this function's
    // scope, so they must be taken out before the test ends. An empty function removes the
    // observer.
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
    // Still four entries after the third message: "tres" reached neither callback.
    EXPECT_EQ(ordem, esperado);
}
