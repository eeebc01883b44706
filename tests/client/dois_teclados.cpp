// Makes two keypad dialogs, one after the other, in a process of its own:
// what a station's fonts make of the keypad shows on its standard error.

#include "client/TfrmTecladoGenerico.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (int i = 0; i < 2; ++i) {
        Cli_Vmk00461::TfrmTecladoGenerico dlg;
        dlg.show();
        dlg.repaint();
    }
    return 0;
}
