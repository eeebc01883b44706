#include "client/Cli_Vmk00461.h"

#include "client/AplicacaoQt.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Janela.h"
#include "host/dll/Mensagem.h"
#include "host/wbn/TPCSCConnector.h"
#include "platform/os/Os.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>

namespace Cli_Vmk00461 {

// Constant-initialised, so that the load hooks find them ready whatever the
// order of static construction.
constinit TfrmTecladoGenerico* frmTecladoGenerico = nullptr;
constinit bool boMifare = false;
constinit Pkg_Wbn00738::TPCSCConnector* cartaoMifare = nullptr;
// Built before the module's load hook and destroyed after its unload hook.
__attribute__((init_priority(101))) std::string stDsDirCad;

void Inicializa() {
    stDsDirCad = zel::ExtractShortPathName(zel::ExtractFileDir(zel::ParamStr0())) + "/";
}

void Finaliza() { stDsDirCad.clear(); }

namespace {

// The host's active window, over which the keypad is centred.
QWidget* janelaDoHost() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// A call made while another keypad is open (a host timer or scanner event
// running inside its modal loop): the outer keypad's reader is closed
// meanwhile, so that it neither delivers a card to the inner keypad nor is
// freed by it, and the globals show the outer keypad again afterwards.
class ChamadaExterna {
public:
    ChamadaExterna() : externo_(frmTecladoGenerico) {
        if (externo_)
            privado(*externo_).suspendeCartao();
    }
    ~ChamadaExterna() {
        if (externo_)
            privado(*externo_).retomaCartao();
    }
    ChamadaExterna(const ChamadaExterna&) = delete;
    ChamadaExterna& operator=(const ChamadaExterna&) = delete;

private:
    const QPointer<TfrmTecladoGenerico> externo_;
};

// Opens the dialog over the host's window without making it its child (a
// host that deletes its window must not take the keypad with it): the window
// is its transient parent, for stacking, and the keypad is centred over it.
// When that window goes the keypad closes unconfirmed.
void prendeAoHost(TfrmTecladoGenerico* dlg, QWidget* host) {
    // Placed before it is shown: a dialog already moved keeps its place
    // instead of Qt's guess at a frame it does not have.
    dll::CentraSobre(dlg, host);
    if (host) {
        dlg->winId();
        if (QWindow* w = dlg->windowHandle())
            w->setTransientParent(host->window()->windowHandle());
        QObject::connect(host->window(), &QObject::destroyed, dlg,
                         [dlg] { privado(*dlg).abandonaPeloHost(); });
    }
}

} // namespace

bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                     const std::string& stTitulo, const std::string& stMsgVazio, int inTamanho,
                     bool boPonto, bool boVirgula, bool boMascarado, const std::string& stInfo,
                     bool boReserva) {
    // Widgets and a modal loop belong to the GUI thread: from any other the
    // call is refused before anything is made.
    if (const char* motivo = recusaThread()) {
        std::fprintf(stderr, "cannot show the keypad: %s\n", motivo);
        return false;
    }
    const ChamadaExterna externa;
    bool resultado = false;
    QPointer<TfrmTecladoGenerico> dlg;
    try {
        garanteAplicacao();
        QWidget* host = janelaDoHost();
        dlg = new TfrmTecladoGenerico(nullptr);
        frmTecladoGenerico = dlg;
        dlg->InicializaForm(stCabecalho, stTitulo, stMsgVazio, inTamanho, boPonto, boVirgula,
                            boMascarado, stInfo, boReserva);
        prendeAoHost(dlg, host);
        dlg->exec();
        dlg->FormClose(dlg);
        const auto& d = privado(*dlg);
        if (!d.abandonado()) {
            resultado = d.entrada->confirmado();
            stRetorno = d.entrada->retorno();
        }
    } catch (const std::exception& e) {
        resultado = false;
        if (dlg)
            privado(*dlg).libera();
        try {
            dll::Mensagem(e.what(), "", "N", "N", dll::tmErro, "", "002", 0, nullptr);
        } catch (...) {
        }
    }
    delete dlg.data();
    frmTecladoGenerico = nullptr;
    return resultado;
}

} // namespace Cli_Vmk00461

extern "C" PKG_VMK00461_EXPORT bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                                           const std::string& stTitulo,
                                           const std::string& stMsgVazio, int inTamanho,
                                           bool boPonto, bool boVirgula, bool boMascarado,
                                           const std::string& stInfo, bool boReserva) {
    return Cli_Vmk00461::TecladoNumerico(stRetorno, stCabecalho, stTitulo, stMsgVazio, inTamanho,
                                         boPonto, boVirgula, boMascarado, stInfo, boReserva);
}
