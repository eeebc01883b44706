#pragma once
// Plays the key script into whatever modal window is active when each step
// comes: the keypad, a message box over it, the list, the alphanumeric
// keyboard.
//
// A key may open a nested modal loop, and delivering it returns only when
// that loop ends. So every step schedules the next one on a fresh
// single-shot timer before it is delivered: the next step then fires inside
// the nested loop and goes to the window that loop shows.

#include "apps/teclado/RoteiroTeclas.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QWidget;

namespace teclado {

class Condutor : public QObject {
    Q_OBJECT
public:
    // arquivoFoto empty: no screenshots.
    Condutor(std::vector<PassoRoteiro> passos, QString arquivoFoto, QObject* parent = nullptr);

    // Waits for the first modal window, saves it when a screenshot is asked
    // for, then plays the script.
    void inicia();

private:
    void procuraTeclado();
    void agendaProximo(int ms);
    void executaProximo();
    void entrega(const PassoRoteiro& passo);
    void digita(QWidget* janela, const PassoRoteiro& passo);
    void clica(QWidget* janela, const PassoRoteiro& passo);
    void salvaFoto(QWidget* janela);
    static QWidget* janelaAtiva();

    std::vector<PassoRoteiro> passos_;
    std::size_t proximo_ = 0;
    QString arquivoFoto_;
    QTimer procura_;
};

} // namespace teclado
