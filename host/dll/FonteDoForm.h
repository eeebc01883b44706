#pragma once
// The font a painted widget's form gave it, kept apart from the widget's
// font, which a host's application style sheet rewrites behind the form's
// back (at each polish, and whenever a parent's font changes). The form
// sets it with QWidget::setFont, through any pointer; the widget feeds its
// events here and draws with what this keeps.

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QFont>
#include <QWidget>

namespace dll {

class FonteDoForm {
public:
    const QFont& fonte() const { return fonte_; }
    void define(const QFont& f) { fonte_ = f; }

    // True when the event changed the form's font.
    bool evento(const QWidget& w, const QEvent& e) {
        if (e.type() == QEvent::DynamicPropertyChange) {
            // Under a style sheet QWidget::setFont keeps the font the form
            // passed in this property before it applies the sheet's.
            const auto& p = static_cast<const QDynamicPropertyChangeEvent&>(e);
            if (p.propertyName() != kPropriedade)
                return false;
            const QVariant v = w.property(kPropriedade);
            if (!v.canConvert<QFont>())
                return false;
            fonte_ = v.value<QFont>().resolve(fonte_);
            return true;
        }
        // A change outside a polish is the form's (or its parent's, which the
        // form left to it), but for a polished widget under a style sheet:
        // the sheet puts its font back whenever a parent's font changes.
        if (e.type() == QEvent::FontChange && !polindo_ &&
            !(w.testAttribute(Qt::WA_StyleSheet) && w.testAttribute(Qt::WA_WState_Polished))) {
            fonte_ = w.font();
            return true;
        }
        return false;
    }

    // Brackets the widget's Polish and StyleChange events, inside which the
    // style sets its font.
    struct Polimento {
        FonteDoForm& f;
        explicit Polimento(FonteDoForm& fonte) : f(fonte) { f.polindo_ = true; }
        ~Polimento() { f.polindo_ = false; }
    };

private:
    bool polindo_ = false;
    static constexpr const char* kPropriedade = "_q_styleSheetWidgetFont";
    QFont fonte_;
};

} // namespace dll
