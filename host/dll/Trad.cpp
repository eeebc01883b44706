#include "host/dll/Trad.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <array>

namespace dll {
namespace {

// A form's texts are looked up under its class name (as lupdate writes the
// context, namespace included), then its bare class name, then its object
// name; the first context whose translation differs wins.
class Tradutor {
public:
    explicit Tradutor(const QWidget* form) {
        classe_ = form->metaObject()->className();
        const int sep = classe_.lastIndexOf("::");
        curta_ = sep >= 0 ? classe_.mid(sep + 2) : QByteArray();
        nome_ = form->objectName().toUtf8();
    }

    QString operator()(const QString& texto) const {
        if (texto.isEmpty())
            return texto;
        const QByteArray fonte = texto.toUtf8();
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
};

template <class Get, class Set>
void traduz(const Tradutor& tr, Get get, Set set) {
    const QString antes = get();
    const QString depois = tr(antes);
    if (depois != antes)
        set(depois);
}

void traduzWidget(const Tradutor& tr, QWidget* w) {
    traduz(tr, [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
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

void Trad(QWidget* form) {
    if (!form)
        return;
    const Tradutor tr(form);
    traduz(tr, [form] { return form->windowTitle(); },
           [form](const QString& t) { form->setWindowTitle(t); });
    traduzWidget(tr, form);
    for (QWidget* w : form->findChildren<QWidget*>())
        traduzWidget(tr, w);
}

} // namespace dll
