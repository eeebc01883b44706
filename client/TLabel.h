#pragma once
// The toolkit's label: a transparent text whose width may follow its text,
// growing from its left edge or, when right-aligned, from its right edge.
// It draws from the design's font, colour and alignment, never from what a
// host's style would give the widget.

#include "host/dll/TRotulo.h"

#include <string>

namespace Cli_Vmk00461 {

class TLabel : public dll::TRotulo {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    // The text as Windows-1252 bytes, as the module keeps it: the label's
    // own text, whoever wrote it (the translation writes through QLabel).
    void setCaption(const std::string& caption);
    std::string Caption() const;

    void setAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void setFontColor(const QColor& c) { setCorTexto(c); }
    QColor fontColor() const { return corTexto(); }

    // Sets the font size in points, as the toolkit's Font.Size does.
    void setFontPointSize(int points);

private:
    void ajustaTamanho();
    bool autoSize_ = false;
};

} // namespace Cli_Vmk00461
