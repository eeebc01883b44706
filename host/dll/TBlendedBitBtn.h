#pragma once
// The host library's button: a painted rounded rectangle with a face colour,
// a glyph above or beside its text, pressed and disabled looks, a tag and a
// hint. It never takes the keyboard focus: the form previews every key.

#include "host/dll/Aparencia.h"
#include "host/dll/FonteDoForm.h"
#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>

namespace dll {

class ZELDLL_EXPORT TBlendedBitBtn : public QAbstractButton {
    Q_OBJECT
public:
    enum class GlyphLayout { Left, Top };

    explicit TBlendedBitBtn(QWidget* parent = nullptr);

    QColor Color() const { return face_; }
    void setColor(const QColor& face);
    // While pressed: by default a black face with white text, whatever the
    // palette.
    void setColorPressed(const QColor& face, const QColor& text);
    // While disabled: by default light grey (#CCCCCC) with white text.
    void setColorDisabled(const QColor& face, const QColor& text);
    QColor colorPressed() const { return facePressed_; }
    QColor colorDisabled() const { return faceDisabled_; }
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& c);

    // The font the text is drawn with: the widget's own, set through
    // QWidget::setFont from any pointer. What a host's style sheet changes
    // behind the form's back is put back after each polish.
    const QFont& Font() const { return fonte_.fonte(); }

    void setGlyph(const QImage& glyph);
    void setGlyphDisabled(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }
    const QImage& GlyphDisabled() const { return glyphDisabled_; }
    void setGlyphLayout(GlyphLayout layout);
    GlyphLayout glyphLayout() const { return layout_; }
    void setMargin(int margin);   // -1 centres the glyph and text together
    int Margin() const { return margin_; }
    void setSpacing(int spacing);
    int Spacing() const { return spacing_; }
    void setCornerRadius(int radius);

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setHint(const QString& hint); // shown on hover
    QString Hint() const { return toolTip(); }

    // The face, text colour and glyph as drawn now (pressed, disabled or normal).
    QColor currentFace() const;
    QColor currentTextColor() const;
    const QImage& currentGlyph() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QColor face_;
    QColor facePressed_;
    QColor textPressed_;
    QColor faceDisabled_;
    QColor textDisabled_;
    QColor fontColor_;
    FonteDoForm fonte_;
    QImage glyph_;
    QImage glyphDisabled_;
    GlyphLayout layout_ = GlyphLayout::Left;
    int margin_ = -1;
    int spacing_ = 4;
    int radius_ = 8;
    int tag_ = 0;
};

} // namespace dll
