#pragma once
// A screen reader's view of the dialogs: accessibility switched on as the
// platform does when a reader connects, the change events it would hear,
// and what each control says.

#include <QAbstractButton>
#include <QAccessible>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <string>
#include <utility>
#include <vector>

class OuvinteAcessivel {
public:
    OuvinteAcessivel() {
        atual() = this;
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        anterior_ = QAccessible::installUpdateHandler(&OuvinteAcessivel::ouve);
    }
    ~OuvinteAcessivel() {
        QAccessible::installUpdateHandler(anterior_);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        atual() = nullptr;
    }
    OuvinteAcessivel(const OuvinteAcessivel&) = delete;
    OuvinteAcessivel& operator=(const OuvinteAcessivel&) = delete;

    // The values announced for o, in order.
    std::vector<QString> valores(const QObject* o) const {
        std::vector<QString> r;
        for (const auto& [origem, valor] : valores_)
            if (origem == o)
                r.push_back(valor);
        return r;
    }

private:
    static OuvinteAcessivel*& atual() {
        static OuvinteAcessivel* o = nullptr;
        return o;
    }
    static void ouve(QAccessibleEvent* e) {
        if (atual() && e->type() == QAccessible::ValueChanged)
            atual()->valores_.emplace_back(
                e->object(), static_cast<QAccessibleValueChangeEvent*>(e)->value().toString());
    }
    QAccessible::UpdateHandler anterior_ = nullptr;
    std::vector<std::pair<const QObject*, QString>> valores_;
};

inline QString textoAcessivel(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(t) : QStringLiteral("<no interface>");
}

// The buttons of w, shown with it, that a screen reader could only call
// "button".
inline std::vector<std::string> botoesSemNome(QWidget* w) {
    std::vector<std::string> r;
    for (auto* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w))
            continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(b);
        if (!i || i->role() != QAccessible::Button || i->text(QAccessible::Name).trimmed().isEmpty())
            r.push_back(b->objectName().toStdString());
    }
    return r;
}
