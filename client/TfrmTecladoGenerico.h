#pragma once
// The keypad dialog: built from its design, set up from the caller's
// arguments and the station's parameter file, and closed only by confirm or
// cancel. The header is its interface: the controls and the operations the
// design names. Everything else (the entry mode, the value, the card
// reader, a pending data call, the dispatch guard) is its private part,
// TfrmTecladoGenerico_p.h.

#include "pkg_vmk00461_export.h"
#include "client/TiposVcl.h"

#include <QDialog>
#include <memory>
#include <string>

namespace dll { class TBlendedBitBtn; class TMessages; }
namespace zel { class TClientDataSet; }

namespace Cli_Vmk00461 {

class TLabel;
class TShape;
class TfrmTecladoGenericoPrivado;

class PKG_VMK00461_EXPORT TfrmTecladoGenerico : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTecladoGenerico(QWidget* parent = nullptr);
    ~TfrmTecladoGenerico() override;

    // Controls, in creation order: the later one lies above.
    TShape* Shape1;
    TLabel* lblTitulo;
    TLabel* lblInfo;
    TLabel* lblCodTela;
    dll::TBlendedBitBtn* spbPesqCons;
    TLabel* lblCabec;
    dll::TBlendedBitBtn* sbtPonto;
    dll::TBlendedBitBtn* sbt1;
    dll::TBlendedBitBtn* sbt2;
    dll::TBlendedBitBtn* sbt3;
    dll::TBlendedBitBtn* sbt6;
    dll::TBlendedBitBtn* sbt5;
    dll::TBlendedBitBtn* sbt4;
    dll::TBlendedBitBtn* sbt7;
    dll::TBlendedBitBtn* sbt8;
    dll::TBlendedBitBtn* sbtVirgula;
    dll::TBlendedBitBtn* sbtCorrigir;
    dll::TBlendedBitBtn* sbtEnter;
    dll::TBlendedBitBtn* sbtSenha;
    dll::TBlendedBitBtn* sbt0;
    dll::TBlendedBitBtn* sbtSair;
    dll::TBlendedBitBtn* sbt9;
    // Non-visual components.
    dll::TMessages* msgPadrao;
    zel::TClientDataSet* cdsParametrosZel;
    zel::TClientDataSet* cdsConsComan;

    // Set-up (arguments 2 to 10 of the entry function): TfrmTecladoGenerico.cpp.
    void InicializaForm(const std::string& stCabecalho, const std::string& stTitulo,
                        const std::string& stMsgVazio, int inTamanho, bool boPonto,
                        bool boVirgula, bool boMascarado, const std::string& stInfo,
                        bool boReserva);
    void FormCreate(QObject* Sender);

    // Keys and buttons: TecladoEntrada.cpp.
    void FormKeyDown(QObject* Sender, Word& Key, TShiftState Shift);
    void FormKeyPress(QObject* Sender, char& Key);
    void sbt1Click(QObject* Sender);
    void sbtVirgulaClick(QObject* Sender);
    void sbtPontoClick(QObject* Sender);
    void sbtCorrigirClick(QObject* Sender);
    void sbtSenhaClick(QObject* Sender);

    // Confirm and cancel, the only operations that close the dialog:
    // TecladoConfirma.cpp.
    void sbtEnterClick(QObject* Sender);
    void sbtSairClick(QObject* Sender);

    // Telephone entry: TfrmTecladoGenerico.cpp, over Telefone.cpp.
    std::string FormataTelefone(const std::string& texto) const;

    // The comanda search: TecladoPesquisa.cpp.
    void spbPesqConsClick(QObject* Sender);

    // The card reader: TecladoCartao.cpp.
    void FormClose(QObject* Sender);
    void InicializaCartaoMifare();
    void FechaCartaoMifare();
    void desconectaCartaoMifare();
    void insercaoCartaoMifare(QObject* Sender);
    void ativaCartaoMifare(QObject* Sender);
    void remocaoCartaoMifare(QObject* Sender);
protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void accept() override;

private:
    friend class TfrmTecladoGenericoPrivado;
    friend TfrmTecladoGenericoPrivado& privado(TfrmTecladoGenerico& dialogo);
    friend const TfrmTecladoGenericoPrivado& privado(const TfrmTecladoGenerico& dialogo);
    const std::unique_ptr<TfrmTecladoGenericoPrivado> d;
};

} // namespace Cli_Vmk00461
