#pragma once
// Calls the entry function as the host does, with `aberto` run once the
// keypad is up. A keypad still open after `limiteMs` is cancelled, failing
// the test, so that a keypad that wrongly stays open cannot hang the run.

#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico_p.h"
#include "host/dll/TBlendedBitBtn.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

inline bool chamaComanda(std::string& valor, const std::function<void(QWidget*)>& aberto,
                         bool mascarado = false, int limiteMs = 5000) {
    using namespace Cli_Vmk00461;
    QTimer::singleShot(0, [aberto] {
        if (QWidget* w = QApplication::activeModalWidget())
            aberto(w);
    });
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        ADD_FAILURE() << "the keypad was still open";
        if (auto* d = frmTecladoGenerico)
            privado(*d).despacha([d] { d->sbtSairClick(d->sbtSair); });
    });
    guarda.start(limiteMs);
    return TecladoNumerico(valor, "Comanda", "Informe a comanda", "Informe a comanda.", 10, false,
                           false, mascarado, "", false);
}

// Runs the loop until the open keypad's database call has ended (the list
// shown and closed, the card looked up), as an operator waits for its sign.
inline bool esperaConsultaDoTeclado(int limiteMs = 20000) {
    using namespace Cli_Vmk00461;
    const auto pendente = [] { return frmTecladoGenerico && privado(*frmTecladoGenerico).consultando(); };
    for (int i = 0; i < limiteMs / 5 && pendente(); ++i)
        QTest::qWait(5);
    return !pendente();
}

// Runs the event loop until the condition holds, for at most `limiteMs`.
inline bool esperaAte(const std::function<bool()>& condicao, int limiteMs = 3000) {
    for (int i = 0; i < limiteMs / 10 && !condicao(); ++i)
        QTest::qWait(10);
    return condicao();
}
