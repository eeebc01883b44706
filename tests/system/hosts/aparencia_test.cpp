// The host's look does not leak into the keypad and the host library's
// dialogs: under a host's application style sheet, palette, font and style
// each window is, pixel for pixel, what it is under none.

#include "Hospedeiro.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// A look a host may give its whole application; desfaz puts it back.
struct LookDoHost {
    const char* nome;
    std::function<void()> aplica;
};

void PrintTo(const LookDoHost& l, std::ostream* os) { *os << l.nome; }

QString folha(const char* css) { return QString::fromLatin1(css); }

const LookDoHost kLooks[] = {
    {"the_issue_s_label_sheet", [] { qApp->setStyleSheet(folha("QLabel{color:magenta;font-size:40px}")); }},
    {"a_sheet_on_every_widget", [] {
         qApp->setStyleSheet(folha(
             "*{font:bold 27px 'DejaVu Serif';color:#00AA00;background:#FFFF00;"
             "border:3px solid #0000FF;padding:9px;margin:4px}"));
     }},
    {"sheets_by_class", [] {
         qApp->setStyleSheet(folha(
             "QDialog{background:#00FF00;border:6px solid red;padding:12px}"
             "QLabel{qproperty-alignment:AlignRight;qproperty-margin:7;qproperty-wordWrap:false;"
             "min-height:60px;font-size:9px;color:red;background:#202020}"
             "QAbstractButton{font-size:30px;color:#FF00FF;background:#00FFFF;"
             "border:2px dashed black;padding:8px;text-align:left}"
             "QPushButton,QToolButton{min-width:120px}"));
     }},
    {"sizes_on_every_widget", [] {
         qApp->setStyleSheet(folha(
             "*{min-width:90px;min-height:70px;max-width:200px;max-height:150px}"
             "QDialog{min-width:900px;min-height:700px;max-width:900px;max-height:700px}"));
     }},
    {"a_palette", [] {
         QPalette p;
         for (auto papel : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                            QPalette::Button, QPalette::ButtonText, QPalette::Highlight,
                            QPalette::HighlightedText})
             p.setColor(papel, QColor::fromHsv((int(papel) * 47) % 360, 255, 200));
         QApplication::setPalette(p);
     }},
    {"a_font", [] { QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 22, QFont::Bold)); }},
    {"a_style", [] { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows"))); }},
};

// What each window looks like, from the keypad's own modal loop: the keypad
// of the comanda prompt, the message for an empty value over it, the
// alphanumeric keyboard, the pick list of the station's open comandas.
struct Fotos {
    QImage teclado, mensagem, alfa, lista;
};

QImage foto(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

Fotos fotografa(const std::function<bool(std::string&)>& chama) {
    Fotos f;
    quandoAbrir([&](QDialog* teclado) {
        f.teclado = foto(teclado);
        quandoAbrir([&](QDialog* m) {
            f.mensagem = foto(m);
            digita(m, QString(), Qt::Key_Return);
        }, true);
        digita(teclado, QString(), Qt::Key_Return); // an empty display
        quandoAbrir([&](QDialog* a) {
            f.alfa = foto(a);
            digita(a, QString(), Qt::Key_Escape);
        }, true);
        digita(teclado, QString(), Qt::Key_T, Qt::AltModifier);
        quandoAbrir([&](QDialog* l) {
            f.lista = foto(l);
            digita(l, QString(), Qt::Key_Escape);
        }, true);
        digita(teclado, QString(), Qt::Key_C, Qt::AltModifier);
        digita(teclado, QString(), Qt::Key_Escape);
    });
    std::string valor;
    chama(valor);
    return f;
}

class LookDoHostTeste : public Hospedeiro, public ::testing::WithParamInterface<LookDoHost> {};

} // namespace

TEST_P(LookDoHostTeste, each_window_looks_as_under_no_host_look) {
    gravaParametros({{"CDFILIAL", "0001"}});
    criaBancoDemo();
    // A steady caret: the filter line's blink must not tell two pictures apart.
    const int piscar = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    Chamada comanda;
    comanda.titulo = "Informe a comanda";
    const auto chama = [&](std::string& v) { return Hospedeiro::chama(v, comanda); };
    const Fotos sem = fotografa(chama);
    ASSERT_FALSE(sem.teclado.isNull());
    ASSERT_FALSE(sem.mensagem.isNull());
    ASSERT_FALSE(sem.alfa.isNull());
    ASSERT_FALSE(sem.lista.isNull());

    const QString estilo = QApplication::style()->name();
    const QPalette paleta = QApplication::palette();
    const QFont fonte = QApplication::font();
    GetParam().aplica();
    const Fotos com = fotografa(chama);
    qApp->setStyleSheet(QString());
    QApplication::setPalette(paleta);
    QApplication::setFont(fonte);
    QApplication::setStyle(QStyleFactory::create(estilo));
    QApplication::setCursorFlashTime(piscar);

    EXPECT_TRUE(com.teclado == sem.teclado) << "the keypad";
    EXPECT_TRUE(com.mensagem == sem.mensagem) << "the message box";
    EXPECT_TRUE(com.alfa == sem.alfa) << "the alphanumeric keyboard";
    EXPECT_TRUE(com.lista == sem.lista) << "the pick list";
    // ZEL_FOTOS names a folder to keep the pictures that differ, to look at.
    if (qEnvironmentVariableIsSet("ZEL_FOTOS")) {
        const QString base = qEnvironmentVariable("ZEL_FOTOS") + QLatin1Char('/') +
                             QString::fromLatin1(GetParam().nome);
        const std::pair<const char*, std::pair<QImage, QImage>> pares[] = {
            {"teclado", {sem.teclado, com.teclado}},
            {"mensagem", {sem.mensagem, com.mensagem}},
            {"alfa", {sem.alfa, com.alfa}},
            {"lista", {sem.lista, com.lista}}};
        for (const auto& [nome, par] : pares)
            if (par.first != par.second) {
                par.first.save(base + QLatin1Char('-') + QLatin1String(nome) + "-sem.png");
                par.second.save(base + QLatin1Char('-') + QLatin1String(nome) + "-com.png");
            }
    }
}

INSTANTIATE_TEST_SUITE_P(hospedeiro, LookDoHostTeste, ::testing::ValuesIn(kLooks),
                         [](const auto& i) { return std::string(i.param.nome); });
