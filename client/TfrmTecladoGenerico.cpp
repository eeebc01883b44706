#include "client/TfrmTecladoGenerico.h"

#include "client/Cli_Vmk00461.h"
#include "client/TLabel.h"
#include "client/TeclasVk.h"
#include "client/Telefone.h"

#include "host/dll/Fontes.h"
#include "host/dll/Mensagem.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TMessages.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/cds/EDataPacketError.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/os/Os.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <limits>

namespace Cli_Vmk00461 {

namespace {

const std::string kComanda = "Informe a comanda";
const std::string kNsu = "C\xF3" "digo NSU";

// Colours of a station without a parameter file.
constexpr int kCoresPadrao[6] = {12960962, 14737632, 8683643, 8421504, 15658734, 8388608};

// A station's parameter file is about 2 KB; one far larger is not one, and
// is refused before it is read.
constexpr std::size_t kLimiteParametros = 1024 * 1024;

int leInteiro32(zel::TClientDataSet& cds, const char* campo) {
    const auto v = cds.FieldByName(campo).AsInteger();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw zel::EConvertError("'" + std::to_string(v) +
                                 "' is not a valid integer value for field '" + campo + "'");
    return int(v);
}

} // namespace

TfrmTecladoGenerico::TfrmTecladoGenerico(QWidget* parent) : QDialog(parent) {
    dll::AvisaSemFontes();
    criaComponentes();
    tamanhos_.lembra(*this);
    ligaEventos();
    FormCreate(this);
}

TfrmTecladoGenerico::~TfrmTecladoGenerico() {
    // A reader this dialog started must never deliver an event to it once
    // it is gone, whichever path freed the dialog.
    liberaCartaoDaFalha();
    delete cdsParametrosZel;
    delete cdsConsComan;
}

void TfrmTecladoGenerico::FormCreate(QObject*) { dll::Trad(this); }

void TfrmTecladoGenerico::ligaEventos() {
    auto liga = [this](dll::TBlendedBitBtn* b, void (TfrmTecladoGenerico::*handler)(QObject*)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, b, handler] { despacha([&] { (this->*handler)(b); }); });
    };
    for (auto* b : {sbt0, sbt1, sbt2, sbt3, sbt4, sbt5, sbt6, sbt7, sbt8, sbt9})
        liga(b, &TfrmTecladoGenerico::sbt1Click);
    liga(sbtVirgula, &TfrmTecladoGenerico::sbtVirgulaClick);
    liga(sbtPonto, &TfrmTecladoGenerico::sbtPontoClick);
    liga(sbtCorrigir, &TfrmTecladoGenerico::sbtCorrigirClick);
    liga(sbtSenha, &TfrmTecladoGenerico::sbtSenhaClick);
    liga(sbtEnter, &TfrmTecladoGenerico::sbtEnterClick);
    liga(sbtSair, &TfrmTecladoGenerico::sbtSairClick);
    liga(spbPesqCons, &TfrmTecladoGenerico::spbPesqConsClick);
}

void TfrmTecladoGenerico::despacha(const std::function<void()>& operacao) {
    // Once confirm or cancel has marked the dialog to close, the loop ends
    // after the current event: input queued behind it is not acted on.
    if (fechando_)
        return;
    try {
        operacao();
    } catch (const zel::EAbort&) {
    } catch (const std::exception& e) {
        try {
            mostra(e.what(), dll::tmErro, f_.stIdEsquema);
        } catch (...) {
        }
    } catch (...) {
        try {
            mostra(dll::TextoTraduzido("TfrmTecladoGenerico", "Erro desconhecido."), dll::tmErro,
                   f_.stIdEsquema);
        } catch (...) {
        }
    }
}

Srv_Vmk00461::TrdmTecladoGenerico& TfrmTecladoGenerico::moduloDeDados() {
    // Made on first use and kept for the process, as the unit's global.
    using Srv_Vmk00461::rdmTecladoGenerico;
    if (!rdmTecladoGenerico)
        rdmTecladoGenerico = new Srv_Vmk00461::TrdmTecladoGenerico(nullptr);
    return *rdmTecladoGenerico;
}

void TfrmTecladoGenerico::mostra(const std::string& texto, int tipo, const std::string& esquema) {
    dll::Mensagem(texto, "", "N", "N", dll::TTipoMsg(tipo), "", esquema, 0, nullptr);
}

bool TfrmTecladoGenerico::event(QEvent* e) {
    // The dialog previews every key: no Tab focus chain, no shortcuts.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    const bool r = QDialog::event(e);
    tamanhos_.restaura(*this, *e);
    return r;
}

void TfrmTecladoGenerico::keyPressEvent(QKeyEvent* e) {
    e->accept();
    const Word vk = codigoVirtual(*e);
    const TShiftState shift = estadoShift(*e);
    const char c = caractereDigitado(*e);
    // Captured by value, widest first: sixteen bytes, which std::function
    // keeps without allocating, once a keystroke.
    despacha([this, shift, vk, c] {
        Word key = vk;
        if (vk != 0) {
            FormKeyDown(this, key, shift);
            if (key == 0)
                return; // swallowed
        }
        if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || c == 0 || fechando_)
            return;
        char k = c;
        FormKeyPress(this, k);
    });
}

void TfrmTecladoGenerico::closeEvent(QCloseEvent* e) {
    // Only confirm and cancel close the dialog, never the window manager.
    e->ignore();
}

void TfrmTecladoGenerico::reject() {}
void TfrmTecladoGenerico::accept() {}

const std::string& TfrmTecladoGenerico::display() const { return lblInfo->Caption(); }

void TfrmTecladoGenerico::defineDisplay(const std::string& texto) {
    if (texto == lblInfo->Caption())
        return;
    lblInfo->setCaption(texto);
    // A card read marks only the value it put on display.
    boMifare = false;
}

void TfrmTecladoGenerico::limpaDisplay() { defineDisplay(std::string()); }

void TfrmTecladoGenerico::fecha() {
    // The platform's rule: closing marks the dialog; the modal loop ends
    // once the current handler has returned.
    fechando_ = true;
    QMetaObject::invokeMethod(
        this, [this] { QDialog::done(f_.boConfirmado ? Accepted : Rejected); },
        Qt::QueuedConnection);
}

void TfrmTecladoGenerico::abandonaPeloHost() {
    if (abandonado_)
        return;
    abandonado_ = true;
    fechando_ = true;
    f_.boConfirmado = false;
    QMetaObject::invokeMethod(this, [this] { fechaAbandonado(); }, Qt::QueuedConnection);
}

void TfrmTecladoGenerico::fechaAbandonado() {
    // The windows over the keypad close first, from the top: each one's
    // modal loop then ends, and so does the keypad's once they have.
    for (int i = 0; i < 32; ++i) {
        QWidget* topo = QApplication::activeModalWidget();
        auto* dialogo = qobject_cast<QDialog*>(topo);
        if (!dialogo || dialogo == this || !isVisible())
            break;
        if (auto* teclado = qobject_cast<TfrmTecladoGenerico*>(dialogo)) {
            teclado->abandonado_ = true;
            teclado->fechando_ = true;
            teclado->f_.boConfirmado = false;
        }
        dialogo->done(Rejected);
        if (QApplication::activeModalWidget() == topo)
            break; // it would not close: leave the rest to it
    }
    QDialog::done(Rejected);
}

std::string TfrmTecladoGenerico::FormataTelefone(const std::string& texto) const {
    return formataTelefone(texto);
}

void TfrmTecladoGenerico::InicializaForm(const std::string& stCabecalho,
                                         const std::string& stTitulo,
                                         const std::string& stMsgVazio, int inTamanho,
                                         bool boPonto, bool boVirgula, bool boMascarado,
                                         const std::string& stInfo, bool /*boReserva*/) {
    f_.stIdTipoProx.clear();
    if (boMascarado)
        sbtPonto->setVisible(false);
    if (stMsgVazio == "MFe") {
        sbtSenha->setEnabled(true);
        sbtSenha->setVisible(true);
        sbtPonto->setVisible(false);
    }
    std::string cabecalho = stCabecalho;
    f_.boCelular = false;
    if (auto pos = cabecalho.find("-quvo-"); pos != std::string::npos) {
        cabecalho.erase(pos, 6);
        f_.boCelular = true;
    }
    setWindowTitle(zel::paraQString(cabecalho));
    lblCabec->setCaption(cabecalho);
    lblTitulo->setCaption(stTitulo);
    f_.inTamanho = inTamanho;
    f_.stMsgVazio = stMsgVazio;
    sbtVirgula->setEnabled(boVirgula);
    sbtPonto->setEnabled(boPonto);
    f_.boMascarado = boMascarado;
    f_.stValorOculto.clear();
    lblInfo->setCaption(stInfo);
    f_.boTelefone = cabecalho == "Telefone do Consumidor";
    f_.stTelefone.clear();
    if (stTitulo == kComanda)
        sbtSenha->setEnabled(false);
    if (cabecalho == "Filial" || cabecalho == "Caixa" || f_.boTelefone)
        sbtSenha->setEnabled(false);
    if (cabecalho == kNsu) {
        f_.boMascarado = false;
        sbtSenha->setEnabled(true);
    }
    leParametros();
    lblCodTela->setCaption(dll::MontaRodapeGeral(f_.boUtilizaImpFis, "VMK00461", "S"));
    if (stTitulo == msgPadrao->Msg("Consum_Coman")) {
        spbPesqCons->setVisible(true);
        lblInfo->setFontPointSize(14);
        lblInfo->resize(185, lblInfo->height());
    } else {
        spbPesqCons->setVisible(false);
        lblInfo->setFontPointSize(18);
    }
    if (stTitulo == kComanda && (f_.stIdTipoProx == "7" || f_.stIdTipoProx == "9"))
        InicializaCartaoMifare();
    boMifare = false;
}

void TfrmTecladoGenerico::leParametros() {
    const std::string caminho =
        zel::ExtractShortPathName(zel::PastaEstacao() + "/PARAMETROSZEL.CDS");
    if (caminho.empty()) {
        f_.inCor1 = kCoresPadrao[0];
        f_.inCor2 = kCoresPadrao[1];
        f_.inCor3 = kCoresPadrao[2];
        f_.inCor4 = kCoresPadrao[3];
        f_.inCor5 = kCoresPadrao[4];
        f_.inCor6 = kCoresPadrao[5];
        f_.stIdEsquema = "002";
        return;
    }
    // Whatever is wrong with the file, the operator is told which file.
    const std::string erro =
        dll::Formata(dll::TextoTraduzido("TfrmTecladoGenerico", "Arquivo de parâmetros %1 inválido"),
                     {zel::caminhoParaMensagem(caminho)}) +
        ": ";
    try {
        auto& cds = *cdsParametrosZel;
        cds.LoadFromFile(caminho, kLimiteParametros);
        f_.inCor1 = leInteiro32(cds, "INCOR1");
        f_.inCor2 = leInteiro32(cds, "INCOR2");
        f_.inCor3 = leInteiro32(cds, "INCOR3");
        f_.inCor4 = leInteiro32(cds, "INCOR4");
        f_.inCor5 = leInteiro32(cds, "INCOR5");
        f_.inCor6 = leInteiro32(cds, "INCOR6");
        f_.stCdFilial = cds.FieldByName("CDFILIAL").AsString();
        f_.stCdCaixa = cds.FieldByName("CDCAIXA").AsString();
        f_.stIdEsquema = cds.FieldByName("IDESQUEMA").AsString();
        f_.boUtilizaImpFis = cds.FieldByName("UTILIZAIMPFIS").AsBoolean();
        f_.stIdTipoProx = cds.FieldByName("IDTIPOPROX").AsString();
    } catch (const zel::EDataPacketError& e) {
        throw zel::Exception(erro + e.reason());
    } catch (const zel::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw zel::Exception(erro + e.what());
    }
}

} // namespace Cli_Vmk00461
