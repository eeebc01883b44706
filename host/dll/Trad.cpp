/*
 * Translates the texts users see through one process-wide catalogue, chosen at the first lookup
 * from the environment or explicitly by DefineIdioma. Lookups reach it through tradutor() and
 * doCatalogo(), whose empty answer makes the callers fall back to the source text. Trad applies
 * this to a form and its descendants in place, with Tradutor deciding which contexts to try; the
 * remaining functions serve single texts and convert between UTF-8 and Windows-1252 where needed.
 */
#include "host/dll/Trad.h"

#include "platform/core/Win1252.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <array>
#include <memory>

namespace dll {
namespace {

constexpr char kPastaCatalogos[] = ":/zel/i18n";
constexpr char kContextoComum[] = "Comum";

// A null tradutor is a valid outcome, meaning source texts, so escolhido records separately that
// the choice was made; without it each lookup would search again.
struct Catalogo {
    bool escolhido = false;
    std::unique_ptr<QTranslator> tradutor;
};

Catalogo& catalogo() {
    static Catalogo c;
    return c;
}

void escolhe(const QLocale& idioma) {
    Catalogo& c = catalogo();
    c.escolhido = true;
    // Dropped first, so a choice that finds no catalogue ends in the source texts and not in the
    // previous language. Pointers obtained earlier from tradutor() die here.
    c.tradutor.reset();
    if (idioma.language() == QLocale::C)
        return;
    // The languages come in order of preference and Portuguese ends the search: with French,
    // Portuguese, English and no French catalogue, the source texts stay and English is not tried.
    for (QString lingua : idioma.uiLanguages()) {
        lingua.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (lingua.startsWith(QLatin1String("pt")))
            return; // the source language
        auto t = std::make_unique<QTranslator>();
        // QTranslator::load also tries shorter names, cutting at underscores: zel_en_US can be
        // satisfied by zel_en.
        if (t->load(QStringLiteral("zel_") + lingua, QString::fromLatin1(kPastaCatalogos))) {
            c.tradutor = std::move(t);
            return;
        }
    }
}

// Whether the environment's locale for messages is C (or none is set). Qt
// reads LANGUAGE even then; gettext, and so the rest of the system, does not.
bool mensagensEmC() {
    // The first variable that is not empty decides, in the order of precedence for locales:
    // LC_ALL=C gives true even with LANG=pt_BR.UTF-8. "C.UTF-8" counts as C too.
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray x = qgetenv(v);
        if (!x.isEmpty())
            return x == "C" || x == "POSIX" || x.startsWith("C.");
    }
    return true;
}

// The catalogue keeps ownership; the pointer is good only until the next escolhe().
const QTranslator* tradutor() {
    if (!catalogo().escolhido)
        escolhe(mensagensEmC() ? QLocale::c() : QLocale::system());
    return catalogo().tradutor.get();
}

// The catalogue's text, or null when it has none.
QString doCatalogo(const char* contexto, const char* fonte) {
    const QTranslator* t = tradutor();
    return t ? t->translate(contexto, fonte) : QString();
}

// A form's texts are looked up under its class name (as lupdate writes the
// context, namespace included), then its bare class name, then its object
// name, then the shared keys' context; the first context whose translation
// differs wins.
class Tradutor {
public:
    explicit Tradutor(const QWidget* form) {
        classe_ = form->metaObject()->className();
        const int sep = classe_.lastIndexOf("::");
        // "dll::TRotulo" gives "TRotulo". A class without a namespace leaves this empty, and the
        // lookup skips it instead of asking the same context twice.
        curta_ = sep >= 0 ? classe_.mid(sep + 2) : QByteArray();
        nome_ = form->objectName().toUtf8();
    }

    QString operator()(const QString& texto) const {
        if (texto.isEmpty())
            return texto;
        const QByteArray fonte = texto.toUtf8();
        for (const QByteArray* ctx : std::array{&classe_, &curta_, &nome_, &comum_}) {
            if (ctx->isEmpty())
                continue;
            const QString t = doCatalogo(ctx->constData(), fonte.constData());
            // A translation equal to the source does not end the search, so a later context can
            // still supply a different one.
            if (!t.isEmpty() && t != texto)
                return t;
        }
        // Only when the catalogue has nothing in all four contexts are the translators installed
        // in the application asked. QCoreApplication::translate returns the source text when it
        // finds none, hence the comparison alone; the shared context is not tried here.
        for (const QByteArray* ctx : std::array{&classe_, &curta_, &nome_}) {
            if (ctx->isEmpty())
                continue;
            const QString t = QCoreApplication::translate(ctx->constData(), fonte.constData());
            if (t != texto)
                return t;
        }
        return texto;
    }

private:
    QByteArray classe_;
    QByteArray curta_;
    QByteArray nome_;
    QByteArray comum_ = kContextoComum;
};

template <class Get, class Set>
void traduz(const Tradutor& tr, Get get, Set set) {
    const QString antes = get();
    const QString depois = tr(antes);
    // The setter runs only on a real change, which spares the widget needless updates and signals.
    if (depois != antes)
        set(depois);
}

void traduzWidget(const Tradutor& tr, QWidget* w) {
    traduz(tr, [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    traduz(tr, [w] { return w->accessibleName(); }, [w](const QString& t) { w->setAccessibleName(t); });
    traduz(tr, [w] { return w->accessibleDescription(); },
           [w](const QString& t) { w->setAccessibleDescription(t); });
    // For a line edit only the placeholder is translated; what the user typed is left alone.
    if (auto* l = qobject_cast<QLabel*>(w))
        traduz(tr, [l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        traduz(tr, [b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        traduz(tr, [g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); });
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        traduz(tr, [e] { return e->placeholderText(); },
               [e](const QString& t) { e->setPlaceholderText(t); });
}

} // namespace

// Reads the texts the widgets hold now, so it must run after they are set and while they are still
// in the source language: a text already translated would be looked up as if it were a source.
void Trad(QWidget* form) {
    if (!form)
        return;
    const Tradutor tr(form);
    traduz(tr, [form] { return form->windowTitle(); },
           [form](const QString& t) { form->setWindowTitle(t); });
    traduzWidget(tr, form);
    // The search is recursive, and nested widgets are looked up under the form's contexts, not
    // their own class names.
    for (QWidget* w : form->findChildren<QWidget*>())
        traduzWidget(tr, w);
}

QString TraduzQt(const char* contexto, const char* fonte) {
    const QString t = doCatalogo(contexto, fonte);
    return t.isEmpty() ? QString::fromUtf8(fonte) : t;
}

std::string TextoTraduzido(const char* contexto, const char* fonte) {
    const QString t = doCatalogo(contexto, fonte);
    return t.isEmpty() ? zel::utf8ToWin1252(fonte) : zel::toWin1252(t);
}

std::string TraduzTexto(const char* contexto, const std::string& win1252) {
    // Without a catalogue the original bytes are returned, with no trip through UTF-8 and back.
    if (win1252.empty() || !tradutor())
        return win1252;
    const QString t = doCatalogo(contexto, zel::win1252ToUtf8(win1252).c_str());
    return t.isEmpty() ? win1252 : zel::toWin1252(t);
}

// Replaces %1 to %9 in a single pass. Inserted text is not scanned again, so a "%2" inside a value
// stays as it is. A number beyond the texts given is copied literally, and "%12" reads as %1
// followed by "2".
std::string Formata(std::string_view modelo, std::initializer_list<std::string_view> textos) {
    std::string r;
    r.reserve(modelo.size() + 64);
    for (std::size_t i = 0; i < modelo.size(); ++i) {
        const char c = modelo[i];
        if (c == '%' && i + 1 < modelo.size() && modelo[i + 1] >= '1' && modelo[i + 1] <= '9') {
            const auto n = std::size_t(modelo[i + 1] - '1');
            if (n < textos.size()) {
                r.append(textos.begin()[n]);
                // Steps over the digit; the loop's own increment steps over the percent sign.
                ++i;
                continue;
            }
        }
        r.push_back(c);
    }
    return r;
}

// Affects later lookups only; texts already placed in widgets do not change.
void DefineIdioma(const QLocale& idioma) { escolhe(idioma); }

// May itself trigger the first choice of language; empty means the source texts are in use.
QString IdiomaAtual() {
    const QTranslator* t = tradutor();
    return t ? t->language() : QString();
}

} // namespace dll
