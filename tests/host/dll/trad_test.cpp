// Translation of a form's texts through the loaded Qt translators.

#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Trad.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTranslator>
#include <gtest/gtest.h>

#include <map>

namespace {

// A translator that knows a few texts under one context.
class Dicionario : public QTranslator {
public:
    Dicionario(QString contexto, std::map<QString, QString> textos)
        : contexto_(std::move(contexto)), textos_(std::move(textos)) {}
    QString translate(const char* contexto, const char* fonte, const char*, int) const override {
        // A null QString tells Qt this translator has no entry; Qt then tries the next one and in
        // the end gives back the source text.
        if (QString::fromUtf8(contexto) != contexto_)
            return {};
        const auto it = textos_.find(QString::fromUtf8(fonte));
        return it == textos_.end() ? QString() : it->second;
    }
    // No .qm file is loaded, so the base class would answer true here and installTranslator would
    // return false.
    bool isEmpty() const override { return false; }

private:
    QString contexto_;
    std::map<QString, QString> textos_;
};

struct Form {
    QDialog dlg;
    QLabel* lbl;
    dll::TBlendedBitBtn* btn;
    QLabel* outro;
    Form() {
        // Trad may look texts up under this object name or under the class name, which is QDialog
        // as dlg is a plain one.
        dlg.setObjectName("frmTeste");
        dlg.setWindowTitle("Informe a comanda");
        lbl = new QLabel("Informe a comanda", &dlg);
        btn = new dll::TBlendedBitBtn(&dlg);
        btn->setText("Sair");
        btn->setHint("Pesquisar comanda / consumidor");
        // No dictionary in these tests has this text, so it shows what happens to a label without
        // an entry.
        outro = new QLabel(QString::fromUtf8("Código NSU"), &dlg);
    }
};

} // namespace

TEST(trad, without_a_translator_the_texts_stay) {
    Form f;
    dll::Trad(&f.dlg);
    EXPECT_EQ(f.dlg.windowTitle(), "Informe a comanda");
    EXPECT_EQ(f.lbl->text(), "Informe a comanda");
    EXPECT_EQ(f.btn->text(), "Sair");
    EXPECT_EQ(f.btn->Hint(), "Pesquisar comanda / consumidor");
    // A null form must be accepted; returning without a crash is the whole check.
    dll::Trad(nullptr);
}

TEST(trad, translates_labels_buttons_hints_and_title_under_the_forms_context) {
    // Each pass installs only one of the two contexts, so either must be enough by itself.
    for (const QString& contexto : {QString("QDialog"), QString("frmTeste")}) {
        Dicionario d(contexto, {{"Informe a comanda", "Enter the tab"},
                                {"Sair", "Exit"},
                                {"Pesquisar comanda / consumidor", "Search tab / customer"}});
        ASSERT_TRUE(QCoreApplication::installTranslator(&d));
        Form f;
        dll::Trad(&f.dlg);
        // Removed before the checks, which therefore read what Trad left in the widgets and not a
        // later lookup.
        QCoreApplication::removeTranslator(&d);
        EXPECT_EQ(f.dlg.windowTitle(), "Enter the tab") << contexto.toStdString();
        EXPECT_EQ(f.lbl->text(), "Enter the tab") << contexto.toStdString();
        EXPECT_EQ(f.btn->text(), "Exit") << contexto.toStdString();
        EXPECT_EQ(f.btn->Hint(), "Search tab / customer") << contexto.toStdString();
        EXPECT_EQ(f.outro->text(), QString::fromUtf8("Código NSU")) << contexto.toStdString();
    }
}

TEST(trad, another_forms_context_is_not_used) {
    // Sair has an entry, but under a context that is neither QDialog nor frmTeste, so the lookup
    // must miss and the caption stay.
    Dicionario d("frmOutro", {{"Sair", "Exit"}});
    QCoreApplication::installTranslator(&d);
    Form f;
    dll::Trad(&f.dlg);
    QCoreApplication::removeTranslator(&d);
    EXPECT_EQ(f.btn->text(), "Sair");
}
