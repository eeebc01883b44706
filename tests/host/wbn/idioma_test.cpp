// The catalogues and how the language is chosen: by the system locale's
// interface languages, in a translator of the module's own that the host's
// application never sees; catalogues complete and in the code page.

#include "GravadorMensagens.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TfrmTecladoAlfa.h"
#include "platform/core/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Picks the language in two ways: child processes started with chosen locale variables report what
// they settled on, while tests in this process set it directly through DefineIdioma and read the
// resulting texts. Two further tests read the .ts catalogues as XML, one comparing them with each
// other, the other with what lupdate extracts from the source folders. The language is shared by
// the whole process, so the tests that set it here use a fixture that resets it afterwards. The
// catalogue tests find their inputs through ZEL_I18N, ZEL_FONTES and ZEL_LUPDATE, which have to be
// set before the run.
class ComIdioma : public ::testing::Test {
protected:
    // googletest runs this after a failed assertion too, so a Spanish or English test cannot leak
    // its language into the next one.
    void TearDown() override { dll::DefineIdioma(QLocale::c()); }
};

// Counts the language changes a host window is sent.
class JanelaDoHost : public QWidget {
public:
    // Qt sends LanguageChange to top-level windows when a translator is installed on the
    // application, so a count of 0 means none was.
    int mudancas = 0;

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::LanguageChange)
            ++mudancas;
        QWidget::changeEvent(e);
    }
};

} // namespace

// Run in a process of its own by the test below, with the locale it sets.
TEST(idioma_filho, prints_the_language_chosen) {
    // In an ordinary run of the suite the variable is absent and the test skips; the parent test
    // sets it for its children.
    if (!qEnvironmentVariableIsSet("ZEL_IDIOMA_FILHO"))
        GTEST_SKIP() << "run by system_locale_chooses_the_catalogue in a process of its own";
    // The brackets make an empty language visible: "idioma=[]" means no catalogue was chosen and
    // the Portuguese source text is shown.
    std::printf("idioma=[%s] %s\n", qPrintable(dll::IdiomaAtual()),
                dll::TraduzQt("TfrmPesquisa", "Nenhum registro encontrado.").toUtf8().constData());
}

TEST(idioma, system_locale_chooses_the_catalogue) {
    struct Caso { std::map<QString, QString> ambiente; const char* esperado; };
    // Covers the precedence of the variables as well as the languages: with LC_MESSAGES=es_MX and
    // LANG=en_US the messages are Spanish, and es_MX is served by the plain "es" catalogue.
    const Caso casos[] = {
        {{{"LC_ALL", "es_ES.UTF-8"}}, "idioma=[es] No se encontraron registros."},
        {{{"LANG", "en_US.UTF-8"}}, "idioma=[en] No records found."},
        {{{"LC_MESSAGES", "es_MX.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "idioma=[es] No se encontraron registros."},
        {{{"LANG", "pt_BR.UTF-8"}}, "idioma=[] Nenhum registro encontrado."},
        // Portuguese first in the list of languages, then one with a catalogue.
        {{{"LANGUAGE", "pt_BR:en"}, {"LANG", "en_US.UTF-8"}}, "idioma=[] Nenhum registro encontrado."},
        // The first with a catalogue.
        {{{"LANGUAGE", "fr_FR:es"}, {"LANG", "fr_FR.UTF-8"}}, "idioma=[es] No se encontraron registros."},
        {{{"LC_ALL", "de_DE.UTF-8"}}, "idioma=[] Nenhum registro encontrado."},
        {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "es"}}, "idioma=[] Nenhum registro encontrado."},
    };
    for (const Caso& c : casos) {
        auto env = QProcessEnvironment::systemEnvironment();
        // The inherited values go first; an LC_ALL from the developer's shell would otherwise
        // override a case that sets just LANG.
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(QString::fromLatin1(v));
        for (const auto& [k, v] : c.ambiente)
            env.insert(k, v);
        env.insert("ZEL_IDIOMA_FILHO", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        // Starts this same executable. The filter keeps the child from running the present test,
        // which would start children of its own.
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=idioma_filho.*"});
        // Also false when the child could not be started, so a missing process is not mistaken for
        // a wrong language.
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        // Searched for rather than compared whole, because googletest prints its own lines around
        // the child's.
        EXPECT_TRUE(saida.contains(QString::fromUtf8(c.esperado)))
            << c.ambiente.begin()->first.toStdString() << "=" << c.ambiente.begin()->second.toStdString()
            << ": " << saida.toStdString();
    }
}

TEST_F(ComIdioma, the_hosts_application_never_sees_the_modules_translator) {
    JanelaDoHost janela;
    janela.show();
    dll::DefineIdioma(QLocale(QLocale::Spanish, QLocale::Spain));
    Pkg_Wbn00738::TfrmTecladoAlfa alfa("", false, &janela);
    // Delivers events still queued; without it the count could be 0 merely because a
    // LanguageChange had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(alfa.findChild<QWidget*>("btnConfirma")->property("text").toString(), "Confirmar");
    EXPECT_EQ(alfa.findChild<QWidget*>("btnEspaco")->property("text").toString(), "Espacio");
    EXPECT_EQ(janela.mudancas, 0);
    // With no translator installed on the application, translate hands back its source text.
    EXPECT_EQ(QCoreApplication::translate("Comum", "Espaço"), QString::fromUtf8("Espaço"));
}

TEST_F(ComIdioma, footer_and_message_box_titles_in_the_language_the_callers_title_as_given) {
    dll::DefineIdioma(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dll::MontaRodapeGeral(true, "VMK00461", "S"), "F1 - Fiscal Menu - Vmk00461");
    EXPECT_EQ(dll::MontaRodapeGeral(false, "VMK00461", "S"), "Vmk00461");
    dll::MensagemInfo info;
    info.texto = "Mesa 12 ocupada";
    // With no title set, the box takes one from the kind, in the current language: tmErro gives
    // "Error".
    info.tipo = dll::tmErro;
    EXPECT_EQ(dll::CaixaMensagem(info).lblTitulo->text(), "Error");
    EXPECT_EQ(dll::CaixaMensagem(info).lblMensagem->text(), "Mesa 12 ocupada");
    // Windows-1252 bytes, E7 for ç and E3 for ã. The caller's title stays Portuguese although the
    // language is English.
    info.titulo = "Aten\xE7\xE3o, gar\xE7om";
    EXPECT_EQ(dll::CaixaMensagem(info).lblTitulo->text(), QString::fromUtf8("Atenção, garçom"));
}

// Every catalogued text has its translation in both catalogues, finished,
// and each fits the module's code page.
TEST(idioma, catalogues_are_complete_and_in_windows_1252) {
    // By file name, the "context|source" pairs found. The same text under two contexts counts as
    // two entries.
    std::map<std::string, std::set<std::string>> fontes;
    for (const char* nome : {"zel_en.ts", "zel_es.ts"}) {
        QFile f(QDir(qEnvironmentVariable("ZEL_I18N")).filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        QXmlStreamReader xml(&f);
        QString contexto, fonte;
        while (!xml.atEnd()) {
            // Malformed XML yields an invalid token, which is skipped here, and then atEnd ends
            // the loop; hasError below reports it.
            if (!xml.readNext() || !xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name")) {
                // A context's name comes before its messages, so it applies to the sources that
                // follow until the next name.
                contexto = xml.readElementText();
            } else if (xml.name() == QLatin1String("source")) {
                fonte = xml.readElementText();
                fontes[nome].insert((contexto + "|" + fonte).toStdString());
            } else if (xml.name() == QLatin1String("translation")) {
                // Linguist writes a type such as "unfinished" on a translation that is not in use
                // as finished; a finished one has no such attribute.
                const bool pendente = xml.attributes().hasAttribute("type");
                const QString t = xml.readElementText();
                EXPECT_FALSE(pendente || t.isEmpty()) << nome << ": " << fonte.toStdString();
                // A character outside the code page would not survive the round trip to
                // Windows-1252 and back.
                EXPECT_EQ(zel::toQString(zel::toWin1252(t)), t) << nome << ": " << t.toStdString();
            }
        }
        EXPECT_FALSE(xml.hasError()) << nome << ": " << xml.errorString().toStdString();
    }
    // Two empty sets would compare equal below and pass without checking anything.
    EXPECT_FALSE(fontes["zel_en.ts"].empty());
    EXPECT_EQ(fontes["zel_en.ts"], fontes["zel_es.ts"]);
}

// Every text the sources mark for translation (as lupdate reads them, with
// the module's own translate functions) stands in both catalogues: a text
// added to the code without its translations fails here.
TEST(idioma, every_marked_text_of_the_sources_is_catalogued) {
    // lupdate writes its extraction to a temporary folder, so the real catalogues are left
    // untouched.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString ts = pasta.filePath("fontes.ts");
    const QDir raiz(qEnvironmentVariable("ZEL_FONTES"));
    // The aliases add the module's functions to those lupdate already takes for translate; without
    // them their texts would not be extracted.
    QStringList argumentos = {"-silent", "-no-obsolete", "-locations", "none", "-tr-function-alias",
                              "translate+=TraduzQt,translate+=TextoTraduzido"};
    for (const char* d : {"client", "server", "host", "platform", "package"})
        argumentos << raiz.filePath(QString::fromLatin1(d));
    argumentos << "-ts" << ts;
    QProcess lupdate;
    lupdate.start(qEnvironmentVariable("ZEL_LUPDATE"), argumentos);
    ASSERT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    // Failures inside use EXPECT because ASSERT returns void, which a lambda returning a set
    // cannot do.
    auto textos = [](const QString& caminho) {
        std::set<std::string> r;
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        QXmlStreamReader xml(&f);
        QString contexto;
        while (!xml.atEnd()) {
            if (!xml.readNext() || !xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name"))
                contexto = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                r.insert((contexto + " | " + xml.readElementText()).toStdString());
        }
        return r;
    };
    const std::set<std::string> marcados = textos(ts);
    // Guards against an extraction that found next to nothing, for which the loop below would pass
    // trivially.
    EXPECT_GT(marcados.size(), 50u);
    for (const char* nome : {"zel_en.ts", "zel_es.ts"}) {
        const std::set<std::string> catalogo =
            textos(QDir(qEnvironmentVariable("ZEL_I18N")).filePath(QString::fromLatin1(nome)));
        // Checked in one direction: a catalogue entry that the sources no longer mark does not
        // fail here.
        for (const std::string& t : marcados)
            EXPECT_TRUE(catalogo.count(t)) << nome << " lacks " << t;
    }
}

// The fiscal menu, with none registered, tells the operator so in his language.
TEST_F(ComIdioma, the_fiscal_menus_message_in_the_operators_language) {
    struct Caso { QLocale idioma; std::string esperado; };
    // Portuguese comes last, so it also shows that the Spanish set just before gives way to the
    // source text.
    const Caso casos[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "No fiscal menu is available."},
        {QLocale(QLocale::Spanish, QLocale::Spain), "No hay ning\xFAn men\xFA fiscal disponible."},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "Nenhum menu fiscal dispon\xEDvel."},
    };
    for (const Caso& c : casos) {
        dll::DefineIdioma(c.idioma);
        // A new recorder for each case, made before the call, so the single message counted
        // belongs to this language.
        GravadorMensagens gravador;
        Pkg_Wbn00738::RelFiscais();
        ASSERT_EQ(gravador.mensagens().size(), 1u);
        EXPECT_EQ(gravador.mensagens()[0].texto, c.esperado) << c.idioma.name().toStdString();
    }
}
