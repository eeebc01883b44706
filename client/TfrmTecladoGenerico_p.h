#pragma once
// The keypad dialog's private part: what the dialog holds beside the
// controls of its design. The dialog owns, here and nowhere else, its entry
// mode and value, the station's parameters, its card reader and its flags;
// the exported globals are views of them, written where the module's
// callers read them.

#include "client/EntradaTeclado.h"
#include "client/ModoTeclado.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Aparencia.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Pkg_Wbn00738 { class TPCSCConnector; struct TCardResponse; }
namespace Srv_Vmk00461 { class ConsultaPendente; struct ResultadoConsulta; }
namespace zel { class OleVariant; }

namespace Cli_Vmk00461 {

class AvisoConsulta;
class EventosCartao;

// The dialog's field set, as one view (the tests read it).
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

// What the station's parameter file gives a set-up.
struct ParametrosEstacao {
    std::string stIdEsquema;
    std::string stCdFilial;
    std::string stCdCaixa;
    std::string stIdTipoProx;
    bool boUtilizaImpFis = false;
    int inCor[6] = {};
};

class TfrmTecladoGenericoPrivado {
public:
    explicit TfrmTecladoGenericoPrivado(TfrmTecladoGenerico* q);
    ~TfrmTecladoGenericoPrivado();

    TfrmTecladoGenerico* const q;

    void criaComponentes(); // the design, in creation order: DesenhoTeclado.cpp
    void ligaEventos();     // wires the handlers
    void leParametros();

    // Runs an operation from the event loop: the silent abort is swallowed,
    // any other error shown with its own text; nothing escapes into Qt.
    void despacha(const std::function<void()>& operacao);
    // Takes the operator's input (a key, a tap). Qt delivers input queued
    // behind the key that closed a message box, the list or the keyboard
    // before that window's modal loop has returned, while the handler that
    // opened it is still running: such input waits for that handler to end
    // and is then taken in the order it came. Taken at once, a digit typed
    // right after a refusal's message would be cleared by the refusal.
    void recebeEntrada(std::function<void()> entrada);

    const TCamposTeclado campos() const;
    const std::string& display() const { return entrada->display(); }
    // Whether confirm or cancel has marked the dialog to close.
    bool fechando() const { return fechando_; }
    // The host's window went away under the keypad: it closes unconfirmed
    // (a posted close), and so does every window open over it (a message,
    // the list, the keyboard, a keypad of a nested call).
    void abandonaPeloHost();
    // Whether the keypad was closed that way: the call then hands nothing back.
    bool abandonado() const { return abandonado_; }

    // Changes the value through the entry and shows it: a card read marks
    // only the value it put on display, so any change of the display
    // clears that mark.
    template <class F> void altera(F&& mudanca) {
        const std::string antes = entrada->display();
        mudanca(*entrada);
        mostraValor(antes);
    }
    void mostraValor(const std::string& antes);
    void defineMifare(bool deCartao);
    bool deCartao() const { return mifare_; }

    void fecha();
    void fechaAbandonado();
    // A failure's detail (a driver's text, a path), when there is one, stays
    // behind the box's details button and goes to the system journal.
    void mostra(const std::string& texto, int tipo, const std::string& esquema,
                const std::string& detalhe = std::string(), const std::string& operacao = std::string());
    // A check that fails: its message, then what it clears, then the
    // silent abort, in that order.
    [[noreturn]] void recusa(EntradaTeclado::Recusa r);
    [[noreturn]] void recusa(const std::string& texto, int tipo, const std::string& esquema,
                             const std::function<void()>& limpa, const std::string& detalhe = std::string(),
                             const std::string& operacao = std::string());
    // Confirm's last steps, after a card lookup when there was one.
    void concluiConfirma();
    [[noreturn]] void falhaConsultaCartao(const std::string& frase, const std::string& detalhe);

    // The database calls run on the data path's thread. While one is
    // pending the keypad paints a sign over the display and takes Esc
    // alone, which abandons the call; every other key or tap is dropped,
    // and card events wait for the call's end.
    enum class Espera { Nenhuma, Lista, Cartao };
    bool consultando() const { return espera_ != Espera::Nenhuma; }
    void pedeComandaDoCartao();
    void pedeListaDeComandas();
    void abandonaConsulta();
    // The comanda prompt opening: the data path may connect before the
    // operator needs it.
    void preconecta();
    // The search's end: the list (or the error text) checked, then picked from.
    void mostraLista(const zel::OleVariant& resultado);

    // The card reader's end of a read: the answer, an error, or no answer
    // in time.
    void respostaCartaoMifare(QObject* Sender, const Pkg_Wbn00738::TCardResponse& resposta);
    // The one place the dialog frees what it owns beside its controls: its
    // card reader (and the events it held) and a pending data call. Run by
    // the close handler, and by the destructor for a dialog whose set-up
    // failed (its close handler never runs).
    void libera();
    // A keypad opened over this one sets its reader aside meanwhile and
    // gives the globals back to it afterwards.
    void suspendeCartao();
    void retomaCartao();

    ArgumentosTeclado argumentos;
    ModoTeclado modo;
    std::optional<EntradaTeclado> entrada;
    ParametrosEstacao estacao;
    std::string stUidCartao;

    std::unique_ptr<Pkg_Wbn00738::TPCSCConnector> cartao;
    EventosCartao* eventosCartao = nullptr; // a child of the dialog

private:
    void pede(Espera espera);
    void recebe(int chamada, const Srv_Vmk00461::ResultadoConsulta& r);
    void aplica(Espera espera, const Srv_Vmk00461::ResultadoConsulta& r);
    void terminaConsulta();

    std::unique_ptr<Srv_Vmk00461::ConsultaPendente> consulta_;
    Espera espera_ = Espera::Nenhuma;
    int chamada_ = 0;            // the number of the call awaited
    AvisoConsulta* aviso_ = nullptr; // the sign over the display, a child
    dll::TamanhosDoForm tamanhos_; // the design's fixed size, whatever a host's style sheet says
    bool fechando_ = false;
    bool abandonado_ = false;
    int despachando_ = 0;        // handlers running, nested ones included
    bool retomando_ = false;     // the held input being taken
    std::deque<std::function<void()>> retidas_; // input that came while a handler ran
    bool mifare_ = false;
    bool cartaoSuspenso_ = false;

    friend class TfrmTecladoGenerico;
};

inline TfrmTecladoGenericoPrivado& privado(TfrmTecladoGenerico& dialogo) { return *dialogo.d; }
inline const TfrmTecladoGenericoPrivado& privado(const TfrmTecladoGenerico& dialogo) {
    return *dialogo.d;
}

} // namespace Cli_Vmk00461
