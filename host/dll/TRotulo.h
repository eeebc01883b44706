#pragma once
// The host library's label: plain text (or a picture) drawn from the
// label's own font, colours, alignment and margin, never from what the
// widget inherits. A host's application style sheet, palette, font or style
// reach every widget of the process; these labels look the same under any
// of them, and size themselves from their own font.

#include "host/dll/Aparencia.h"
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

    // These hide QLabel's own on purpose: a style sheet sets the widget's
    // font, palette and properties behind the label's back, so the label
    // keeps what its form gave it and draws with that.
    void setFont(const QFont& fonte);
    const QFont& fonte() const { return fonte_; }
    void setAlignment(Qt::Alignment alinhamento);
    Qt::Alignment alinhamento() const { return alinhamento_; }
    void setMargin(int margem);
    int margem() const { return margem_; }
    void setWordWrap(bool quebra);
    bool quebra() const { return quebra_; }

    void setCorTexto(const QColor& cor);
    QColor corTexto() const { return corTexto_; }
    // An invalid colour (the default) leaves the background transparent.
    void setCorFundo(const QColor& cor);

    // Recorded, so that a host's style sheet cannot change them.
    void setFixedSize(int w, int h);
    void setFixedSize(const QSize& s) { setFixedSize(s.width(), s.height()); }
    void setFixedWidth(int w);
    void setMinimumHeight(int h);
    void setGeometry(int x, int y, int w, int h);
    void setGeometry(const QRect& r) { setGeometry(r.x(), r.y(), r.width(), r.height()); }
    void resize(int w, int h);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return quebra_; }
    int heightForWidth(int largura) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int flags() const;

    TamanhosDoForm tamanhos_;
    QFont fonte_;
    QColor corTexto_;
    QColor corFundo_;
    Qt::Alignment alinhamento_ = Qt::AlignLeft | Qt::AlignVCenter;
    int margem_ = 0;
    bool quebra_ = false;
};

} // namespace dll
