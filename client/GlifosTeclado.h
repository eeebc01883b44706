#pragma once
// The keypad's glyphs: 34 x 34 pictures of a white symbol on a flat
// background, each in a normal and a disabled (light grey) version.

#include <QImage>

namespace Cli_Vmk00461 {

enum class Glifo { Lupa, Corrigir, Confirma, Teclado, Sair };

// Drawn once per process and shared afterwards.
const QImage& glifo(Glifo qual, bool desabilitado);

inline constexpr int kLadoGlifo = 34;

} // namespace Cli_Vmk00461
