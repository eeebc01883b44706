#pragma once
// A Qt Widgets host around the installed module: its main window, timers
// and events that call the keypad, as a station's host does. Keys are sent
// to the keypad (or whatever is modal) from its own modal loop.

#include "Modulo.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

struct Chamada {
    std::string cabecalho = "Mesa";
    std::string titulo = "Informe o n\xFAmero da mesa";
    std::string msgVazio = "Informe um valor";
    bool mascarado = false;
};

class Hospedeiro : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls the keypad as the host does; the value starts as "antes".
    bool chama(std::string& valor, const Chamada& c = {});
    // Writes the station's parameter file with the installed zelparam.
    void gravaParametros(const std::map<std::string, std::string>& campos);
    // Makes the station's embedded database with the installed zeldb's demo
    // restaurant (branch "0001" has open comandas).
    void criaBancoDemo();
    // The host's main window, shown and active.
    QWidget* abreJanela(const QRect& geometria = QRect(40, 30, 640, 480));

    const ModuloInstalado& m = moduloInstalado();
    QTemporaryDir estacao_;
};

// Runs acao once the next keypad (or other modal dialog, when qualquer) is
// up, from its own modal loop; fails the test when none opens.
void quandoAbrir(std::function<void(QDialog*)> acao, bool qualquer = false);
// Types a text, then a key, into w.
void digita(QWidget* w, const QString& texto, int tecla = 0, Qt::KeyboardModifiers mod = {});
// Runs the event loop until the condition holds, for at most limiteMs.
bool esperaAte(const std::function<bool()>& condicao, int limiteMs = 3000);
