#pragma once
// The toolkit's rectangle shape: a fill and an outline of a given width.

#include "host/dll/Aparencia.h"

#include <QColor>
#include <QWidget>

namespace Cli_Vmk00461 {

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);
    void setBrushColor(const QColor& c);
    void setPen(const QColor& c, int width);
    // Recorded, so that a host's style sheet cannot change it.
    void setGeometry(int x, int y, int w, int h);
    QColor brushColor() const { return brush_; }
    QColor penColor() const { return pen_; }
    int penWidth() const { return penWidth_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QColor brush_ = Qt::white;
    QColor pen_ = Qt::black;
    int penWidth_ = 1;
    dll::TamanhosDoForm tamanhos_;
};

} // namespace Cli_Vmk00461
