#pragma once
// The pick list over a client dataset: its visible fields as columns, a
// filter line narrowed from on-screen or physical keys, rows tall enough for
// a finger. Enter or a double tap picks the row under the cursor, Esc cancels.

#include "pkg_wbn00738_export.h"
#include "host/dll/Aparencia.h"
#include "host/dll/TRotulo.h"
#include "platform/core/Exception.h"

#include <QColor>
#include <QDialog>

class QGridLayout;
class QLineEdit;
class QModelIndex;
class QTableView;
class QTimer;

namespace zel { class TClientDataSet; }
namespace dll { class TBlendedBitBtn; }

namespace Pkg_Wbn00738 {

class ModeloPesquisa;

class PKG_WBN00738_EXPORT TfrmPesquisa : public QDialog {
    Q_OBJECT
public:
    // The station's colours, 0x00BBGGRR: inCor1 the column headers and the
    // keys, inCor2 every other row, inCor3 the row under the cursor, inCor5
    // the window's background. Text is black or white, whichever reads;
    // keys that would not show on the background are grey.
    // The dataset must be open; it is read, and moved only when a row is picked.
    TfrmPesquisa(zel::TClientDataSet* cds, int inCor1, int inCor2, int inCor3, int inCor5,
                 QWidget* parent = nullptr);
    ~TfrmPesquisa() override;

    // Shows the list modally. True when the operator picked a row, the
    // dataset then standing on it; false when he cancelled.
    bool Executa();

    // The picked row's record number (1-based); 0 while none is picked.
    int RegistroEscolhido() const { return escolhido_; }

    QLineEdit* edtFiltro;
    QTableView* grdPesquisa;
    dll::TRotulo* lblVazio;
    dll::TBlendedBitBtn* btnConfirma;
    dll::TBlendedBitBtn* btnCancela;

    // Under Wayland the window closes once its last frame is answered
    // (dll::AdiaFechamento).
    void done(int resultado) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void criaControles(int inCor1, int inCor2, int inCor3);
    void criaFiltro();
    void criaGrade(const QColor& selecao);
    void criaCabecalho();
    void criaVazio();
    void defineFolha(const QColor& cabecalho, const QColor& impar, const QColor& selecao);
    QGridLayout* criaBotoes(const QColor& cabecalho); // the keys and the two big buttons
    void ligaEventos();
    void edtFiltroChange();
    void btnConfirmaClick();
    void grdPesquisaDblClick(const QModelIndex& indice);
    void Escolhe(int linhaVista);
    void moveCursor(int passos);
    void atualizaVazio();
    void corrigeDica();
    void preparaChaves();
    void dimensiona();
    int larguraGrande() const;

    zel::TClientDataSet* cds_;
    ModeloPesquisa* modelo_ = nullptr;
    QTimer* preparo_ = nullptr;
    int escolhido_ = 0;
    QColor fundo_;
    dll::TamanhosDoForm tamanhos_;
    double fator_ = 1;   // the keys' share of their designed size
    QSize tecla_;
};

} // namespace Pkg_Wbn00738
