#pragma once
// The host library's label: plain text (or a picture) drawn from the
// label's own font, colours, alignment and margin, never from what the
// widget inherits. A host's application style sheet, palette, font or style
// reach every widget of the process; these labels look the same under any
// of them, and size themselves from their own font.

#include "host/dll/Aparencia.h"
#include "host/dll/FonteDoForm.h"
#include "zeldll_export.h"

#include <QColor>
#include <QFont>
#include <QLabel>

namespace dll {

class ZELDLL_EXPORT TRotulo : public QLabel {
    Q_OBJECT
public:
    explicit TRotulo(QWidget* parent = nullptr);
    explicit TRotulo(const QString& texto, QWidget* parent = nullptr);

    // The form sets font, alignment, margin, word wrap and geometry through
    // Qt's own functions, through whatever pointer; the label draws with
    // them, and puts back after each polish what a host's style sheet
    // changed behind its form's back.
    const QFont& fonte() const { return fonte_.fonte(); }
    Qt::Alignment alinhamento() const { return alignment(); }
    int margem() const { return margin(); }
    bool quebra() const { return wordWrap(); }

    void setCorTexto(const QColor& cor);
    QColor corTexto() const { return corTexto_; }
    // An invalid colour (the default) leaves the background transparent.
    void setCorFundo(const QColor& cor);

    // A one-line text wider than the label shows its end: the last
    // character at the right edge, the start clipped. A text that fits is
    // drawn as aligned.
    void setMostraFim(bool mostra);
    bool mostraFim() const { return mostraFim_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int largura) const override;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int flags() const;

    FonteDoForm fonte_;
    QColor corTexto_;
    QColor corFundo_;
    bool mostraFim_ = false;
};

} // namespace dll
