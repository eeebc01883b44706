/*
 * Lets a label report a name and a separate value to screen readers. TornaDisplay marks the label
 * with a property, and the factory builds the special interface only for labels so marked. The
 * value comes from a second property once one is stored there, otherwise from the label's own
 * text. Mark a label before its accessible interface is first requested, since Qt caches that
 * interface.
 */
#include "host/dll/Acessivel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace dll {
namespace {

constexpr char kMarca[] = "zelDisplay";
constexpr char kValor[] = "zelValorAcessivel";

class DisplayAcessivel : public QAccessibleWidget {
public:
    explicit DisplayAcessivel(QLabel* rotulo) : QAccessibleWidget(rotulo, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            // A stored value wins even when it is empty; the label's text serves only while
            // nothing has been stored.
            const QVariant valor = widget()->property(kValor);
            return valor.isValid() ? valor.toString() : static_cast<QLabel*>(widget())->text();
        }
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* fabrica(const QString&, QObject* o) {
    if (!o || !o->isWidgetType() || !o->property(kMarca).toBool())
        return nullptr;
    auto* rotulo = qobject_cast<QLabel*>(o);
    return rotulo ? new DisplayAcessivel(rotulo) : nullptr;
}

// Installed on the first display; taken out again when the library is
// unloaded. Made after Qt's list of factories, so it goes before that list
// does at the process's end.
struct Fabrica {
    Fabrica() { QAccessible::installFactory(fabrica); }
    ~Fabrica() { QAccessible::removeFactory(fabrica); }
};

} // namespace

void TornaDisplay(QLabel* rotulo, const QString& nome) {
    static Fabrica instalada;
    rotulo->setProperty(kMarca, true);
    rotulo->setAccessibleName(nome);
}

void AvisaValorMudou(QLabel* rotulo) {
    if (!QAccessible::isActive() || !rotulo->property(kMarca).toBool())
        return;
    QAccessibleValueChangeEvent e(rotulo, rotulo->text());
    QAccessible::updateAccessibility(&e);
}

void AvisaValorMudou(QLabel* rotulo, const QString& valor) {
    if (!rotulo->property(kMarca).toBool())
        return;
    // Compared before storing, or old and new would always match. The value is stored even with no
    // listener, so a reader started later gets the current one.
    const bool mudou = rotulo->property(kValor).toString() != valor;
    rotulo->setProperty(kValor, valor);
    if (!mudou || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent e(rotulo, valor);
    QAccessible::updateAccessibility(&e);
}

} // namespace dll
