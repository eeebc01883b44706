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

// The share of their designed size the keys take so that a window of
// variavel pixels of keys and fixo pixels of the rest fits the width of the
// screen it opens on (base's, or the primary one): 1 where it fits, never
// under the inverse of the screen's scale, so that a key never comes out
// smaller on the glass than it is designed.
double fatorQueCabe(const QWidget* base, int variavel, int fixo);
QSize escala(QSize tamanho, double fator);

// The character a physical key types: a letter, a digit or a space that
// Windows-1252 holds, without Alt or Ctrl (those are the host's shortcuts);
// a null QChar for any other key.
QChar caractereDigitado(const QKeyEvent* e);

} // namespace Pkg_Wbn00738
