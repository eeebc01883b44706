#pragma once
// The sign painted over the keypad's display while a database call is
// pending: the display keeps the value, the sign says that the keypad waits.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace Cli_Vmk00461 {

class AvisoConsulta : public QWidget {
public:
    // Lies over `display`, with its font, and stays hidden until shown.
    AvisoConsulta(QWidget* pai, const QWidget& display, const QFont& fonte, const QString& texto);
    const QString& texto() const { return texto_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont fonte_;
    QString texto_;
};

} // namespace Cli_Vmk00461
