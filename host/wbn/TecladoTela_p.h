#pragma once
// Private to the package: the on-screen letter and digit keys that the
// alphanumeric keyboard and the pick list's filter share.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <functional>

class QGridLayout;
class QKeyEvent;
class QWidget;

namespace dll { class TBlendedBitBtn; }

namespace Pkg_Wbn00738 {

struct EstiloTecla {
    QColor face;
    QColor texto;
    QFont fonte;
    QSize tamanho;
};

dll::TBlendedBitBtn* criaTecla(QWidget* pai, const QString& nome, const QString& texto,
                               const EstiloTecla& estilo);

struct AcoesTeclado {
    std::function<void(QChar)> aoTeclar;
    std::function<void()> aoApagar;
    std::function<void()> aoLimpar; // empty: no clear key
};

// Lays the keys on grade, rows 0 to 3 and columns 0 to 9: the digits, then
// Q to P, A to L with backspace ("btnApaga"), Z to M with space
// ("btnEspaco") and clear ("btnLimpa"). Keys are "btnA".."btnZ", "btn0".."btn9".
void montaTeclado(QWidget* pai, QGridLayout* grade, const EstiloTecla& estilo,
                  const AcoesTeclado& acoes);

// The character a physical key types: a letter, a digit or a space that
// Windows-1252 holds, without Alt or Ctrl (those are the host's shortcuts);
// a null QChar for any other key.
QChar caractereDigitado(const QKeyEvent* e);

} // namespace Pkg_Wbn00738
