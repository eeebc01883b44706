#pragma once
// The key script of the demo host: what --teclas types into the keypad and
// the windows it opens, one step after another.
//
//   plain characters      typed keys ("12,5" is four keys)
//   {ENTER} {ESC} ...     named keys; {T}, {5} a single key by itself
//   {ALT+T} {CTRL+ALT+T}  a key with modifiers (SHIFT, ALT, CTRL) joined by "+"
//   {CLICK:NAME}          a click on the active window's control named NAME
//   {WAIT:MS}             a pause of MS milliseconds
//   {SHOT}                the active window saved to the screenshot file
//   {{} {}}               the characters "{" and "}"

#include <QString>
#include <Qt>

#include <vector>

namespace teclado {

struct PassoRoteiro {
    enum class Tipo { Tecla, Clique, Espera, Foto };

    Tipo tipo = Tipo::Tecla;
    int tecla = 0; // Qt::Key
    Qt::KeyboardModifiers modificadores;
    QString texto;    // what the key types, as Qt's keyboard would report it
    QString controle; // the objectName a click aims at
    int ms = 0;
    QString origem;   // the step as written, for messages

    bool operator==(const PassoRoteiro&) const = default;
};

// Reads a whole script; a step it does not know is a zel::Exception that
// names it and where it starts, so nothing is typed from a broken script.
std::vector<PassoRoteiro> interpretaRoteiro(const QString& roteiro);

} // namespace teclado
