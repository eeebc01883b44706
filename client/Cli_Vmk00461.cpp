#include "client/Cli_Vmk00461.h"

#include "client/AplicacaoQt.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Mensagem.h"
#include "platform/os/Os.h"

#include <QApplication>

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

} // namespace

bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                     const std::string& stTitulo, const std::string& stMsgVazio, int inTamanho,
                     bool boPonto, bool boVirgula, bool boMascarado, const std::string& stInfo,
                     bool boReserva) {
    bool resultado = false;
    try {
        garanteAplicacao();
        frmTecladoGenerico = new TfrmTecladoGenerico(janelaDoHost());
        frmTecladoGenerico->InicializaForm(stCabecalho, stTitulo, stMsgVazio, inTamanho, boPonto,
                                           boVirgula, boMascarado, stInfo, boReserva);
        frmTecladoGenerico->exec();
        frmTecladoGenerico->FormClose(frmTecladoGenerico);
        const TCamposTeclado& f = frmTecladoGenerico->campos();
        resultado = f.boConfirmado;
        // The value follows the masking set-up left in force: with the
        // header "Código NSU" masking is off and the typed value is handed back.
        stRetorno = f.boMascarado ? f.stValorOculto : f.stValor;
    } catch (const std::exception& e) {
        resultado = false;
        if (frmTecladoGenerico)
            frmTecladoGenerico->liberaCartaoDaFalha();
        try {
            dll::Mensagem(e.what(), "", "N", "N", dll::tmErro, "", "002", 0, nullptr);
        } catch (...) {
        }
    }
    delete frmTecladoGenerico;
    frmTecladoGenerico = nullptr;
    return resultado;
}

} // namespace Cli_Vmk00461

extern "C" ZEL_EXPORT bool TecladoNumerico(std::string& stRetorno, const std::string& stCabecalho,
                                           const std::string& stTitulo,
                                           const std::string& stMsgVazio, int inTamanho,
                                           bool boPonto, bool boVirgula, bool boMascarado,
                                           const std::string& stInfo, bool boReserva) {
    return Cli_Vmk00461::TecladoNumerico(stRetorno, stCabecalho, stTitulo, stMsgVazio, inTamanho,
                                         boPonto, boVirgula, boMascarado, stInfo, boReserva);
}
