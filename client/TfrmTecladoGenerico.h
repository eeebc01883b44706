#pragma once
// The keypad dialog: built from its design, set up from the caller's
// arguments and the station's parameter file, and closed only by confirm or
// cancel. Every operation entered from the event loop (a key, a click, a
// card reader event) goes through one dispatch guard: the silent abort is
// swallowed, any other error is shown and the dialog stays open.

#include "pkg_vmk00461_export.h"
#include "client/TiposVcl.h"
#include "host/dll/Aparencia.h"
#include "platform/core/Exception.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace dll { class TBlendedBitBtn; class TMessages; }
namespace Pkg_Wbn00738 { struct TCardResponse; }
namespace zel { class TClientDataSet; }
namespace Srv_Vmk00461 { class TrdmTecladoGenerico; }

namespace Cli_Vmk00461 {

class EventosCartao;
class TLabel;
class TShape;

// The dialog's field set. A new dialog starts with every text empty, every
// flag false and every number 0.
struct TCamposTeclado {
    std::string stValor;
    std::string stValorOculto;
    std::string stMsgVazio;
    int inTamanho = 0;
    bool boMascarado = false;
    bool boTelefone = false;
    bool boCelular = false;
    std::string stTelefone;
    std::string stIdEsquema;
    std::string stCdFilial;
    std::string stCdCaixa;
    std::string stIdTipoProx;
    std::string stUidCartao;
    bool boConfirmado = false;
    bool boUtilizaImpFis = false;
    int inCor1 = 0, inCor2 = 0, inCor3 = 0, inCor4 = 0, inCor5 = 0, inCor6 = 0;
};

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
    // The end of the card's read: its answer, an error, or no answer in time.
    void respostaCartaoMifare(QObject* Sender, const Pkg_Wbn00738::TCardResponse& resposta);

    // Frees a card reader this dialog started, on a set-up that failed
    // before the dialog was shown (its close handler will not run).
    void liberaCartaoDaFalha();

    const TCamposTeclado& campos() const { return f_; }
    // The display's text (lblInfo), Windows-1252.
    const std::string& display() const;
    // Whether confirm or cancel has marked the dialog to close.
    bool fechando() const { return fechando_; }

    // The host's window went away under the keypad: it closes unconfirmed
    // (a posted close), and so does every window open over it (a message,
    // the list, the keyboard, a keypad of a nested call).
    void abandonaPeloHost();
    // Whether the keypad was closed that way: the call then hands nothing back.
    bool abandonado() const { return abandonado_; }

    // Runs an operation from the event loop: the silent abort is swallowed,
    // any other error shown with its own text; nothing escapes into Qt.
    void despacha(const std::function<void()>& operacao);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void accept() override;

private:
    void criaComponentes();   // the design, in creation order: DesenhoTeclado.cpp
    void ligaEventos();       // wires the handlers
    void leParametros();
    void defineDisplay(const std::string& texto);
    void limpaDisplay();
    void fecha();
    void fechaAbandonado();
    void consultaCartao();
    [[noreturn]] void falhaConsultaCartao(const std::string& erro);
    void mostra(const std::string& texto, int tipo, const std::string& esquema);
    // A confirm check that fails: its message, then what it clears (none
    // when null), then the silent abort, in that order.
    [[noreturn]] void recusa(const std::string& texto, int tipo, const std::string& esquema,
                             void (TfrmTecladoGenerico::*limpa)());
    void limpaValor();    // the display and the hidden value
    void limpaTelefone(); // the display and the telephone digits
    void limpaCartao();   // what a card read left
    // The comanda data module, made on first use and kept.
    Srv_Vmk00461::TrdmTecladoGenerico& moduloDeDados();

    TCamposTeclado f_;
    dll::TamanhosDoForm tamanhos_; // the design's fixed size, whatever a host's style sheet says
    bool fechando_ = false;
    bool abandonado_ = false;
    bool cartaoDesteDialogo_ = false;
    EventosCartao* eventosCartao_ = nullptr; // a child: the card events, held or run
};

} // namespace Cli_Vmk00461
