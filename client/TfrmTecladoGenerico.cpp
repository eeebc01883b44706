#include "client/TfrmTecladoGenerico_p.h"

#include "client/Cli_Vmk00461.h"
#include "client/TLabel.h"
#include "client/EventosCartao.h"
#include "client/NumeroLocal.h"
#include "client/TeclasVk.h"
#include "client/Telefone.h"

#include "host/dll/Fontes.h"
#include "host/dll/Janela.h"
#include "host/dll/Mensagem.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TMessages.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/cds/EDataPacketError.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/os/Os.h"
#include "server/ConsultaDados.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <limits>

namespace Cli_Vmk00461 {

namespace {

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

TfrmTecladoGenericoPrivado::TfrmTecladoGenericoPrivado(TfrmTecladoGenerico* dialogo)
    : q(dialogo) {
    entrada.emplace(modo, 0, std::string());
}

TfrmTecladoGenericoPrivado::~TfrmTecladoGenericoPrivado() = default;

TfrmTecladoGenerico::TfrmTecladoGenerico(QWidget* parent)
    : QDialog(parent), d(std::make_unique<TfrmTecladoGenericoPrivado>(this)) {
    dll::AvisaSemFontes();
    d->criaComponentes();
    d->tamanhos_.lembra(*this);
    d->ligaEventos();
    FormCreate(this);
}

TfrmTecladoGenerico::~TfrmTecladoGenerico() {
    // A reader this dialog started must never deliver an event to it once
    // it is gone, whichever path freed the dialog.
    d->libera();
    delete cdsParametrosZel;
    delete cdsConsComan;
}

void TfrmTecladoGenerico::FormCreate(QObject*) { dll::Trad(this); }

void TfrmTecladoGenericoPrivado::ligaEventos() {
    auto liga = [this](dll::TBlendedBitBtn* b, void (TfrmTecladoGenerico::*handler)(QObject*)) {
        QObject::connect(b, &QAbstractButton::clicked, q, [this, b, handler] {
            recebeEntrada([this, b, handler] {
                // A tap while a database call is pending is dropped, never replayed.
                if (!consultando())
                    despacha([this, b, handler] { (q->*handler)(b); });
            });
        });
    };
    for (auto* b : {q->sbt0, q->sbt1, q->sbt2, q->sbt3, q->sbt4, q->sbt5, q->sbt6, q->sbt7, q->sbt8,
                    q->sbt9})
        liga(b, &TfrmTecladoGenerico::sbt1Click);
    liga(q->sbtVirgula, &TfrmTecladoGenerico::sbtVirgulaClick);
    liga(q->sbtPonto, &TfrmTecladoGenerico::sbtPontoClick);
    liga(q->sbtCorrigir, &TfrmTecladoGenerico::sbtCorrigirClick);
    liga(q->sbtSenha, &TfrmTecladoGenerico::sbtSenhaClick);
    liga(q->sbtEnter, &TfrmTecladoGenerico::sbtEnterClick);
    liga(q->sbtSair, &TfrmTecladoGenerico::sbtSairClick);
    liga(q->spbPesqCons, &TfrmTecladoGenerico::spbPesqConsClick);
}

void TfrmTecladoGenericoPrivado::despacha(const std::function<void()>& operacao) {
    // Once confirm or cancel has marked the dialog to close, the loop ends
    // after the current event: input queued behind it is not acted on.
    if (fechando_)
        return;
    ++despachando_;
    try {
        operacao();
    } catch (const zel::EAbort&) {
    } catch (const zel::Exception& e) {
        try {
            mostra(e.what(), dll::tmErro, estacao.stIdEsquema, e.detail());
        } catch (...) {
        }
    } catch (const std::exception& e) {
        try {
            mostra(e.what(), dll::tmErro, estacao.stIdEsquema);
        } catch (...) {
        }
    } catch (...) {
        try {
            mostra(dll::TextoTraduzido("TfrmTecladoGenerico", "Erro desconhecido."), dll::tmErro,
                   estacao.stIdEsquema);
        } catch (...) {
        }
    }
    --despachando_;
    if (despachando_ > 0 || retomando_)
        return;
    retomando_ = true;
    while (!retidas_.empty() && !fechando_) {
        const std::function<void()> entrada = std::move(retidas_.front());
        retidas_.pop_front();
        entrada();
    }
    // Input queued behind a close is not acted on.
    retidas_.clear();
    retomando_ = false;
}

void TfrmTecladoGenericoPrivado::recebeEntrada(std::function<void()> entrada) {
    if (despachando_ > 0 || retomando_) {
        retidas_.push_back(std::move(entrada));
        return;
    }
    entrada();
}

void TfrmTecladoGenericoPrivado::mostra(const std::string& texto, int tipo,
                                        const std::string& esquema, const std::string& detalhe,
                                        const std::string& operacao) {
    if (!detalhe.empty()) {
        dll::Mensagem(texto, detalhe, operacao, dll::TTipoMsg(tipo), esquema);
        return;
    }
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
    d->tamanhos_.restaura(*this, *e);
    return r;
}

void TfrmTecladoGenerico::keyPressEvent(QKeyEvent* e) {
    e->accept();
    const Word vk = codigoVirtual(*e);
    const TShiftState shift = estadoShift(*e);
    const char c = caractereDigitado(*e);
    // Captured by value, widest first: sixteen bytes, which std::function
    // keeps without allocating, once a keystroke.
    d->recebeEntrada([this, shift, vk, c] {
        // While a database call is pending Esc abandons it and every other
        // key is dropped, never replayed.
        if (d->consultando()) {
            if (vk == VK_ESCAPE)
                d->abandonaConsulta();
            return;
        }
        d->despacha([this, shift, vk, c] {
            Word key = vk;
            if (vk != 0) {
                FormKeyDown(this, key, shift);
                if (key == 0)
                    return; // swallowed
            }
            if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || c == 0 || d->fechando())
                return;
            char k = c;
            FormKeyPress(this, k);
        });
    });
}

void TfrmTecladoGenerico::closeEvent(QCloseEvent* e) {
    // Only confirm and cancel close the dialog, never the window manager.
    e->ignore();
}

void TfrmTecladoGenerico::reject() {}
void TfrmTecladoGenerico::accept() {}

const TCamposTeclado TfrmTecladoGenericoPrivado::campos() const {
    TCamposTeclado f;
    f.stValor = entrada->valor();
    f.stValorOculto = entrada->oculto();
    f.stMsgVazio = argumentos.msgVazio;
    f.inTamanho = argumentos.tamanho;
    f.boMascarado = modo.mascarado;
    f.boTelefone = modo.telefone;
    f.boCelular = modo.celular;
    f.stTelefone = entrada->telefone();
    f.stIdEsquema = estacao.stIdEsquema;
    f.stCdFilial = estacao.stCdFilial;
    f.stCdCaixa = estacao.stCdCaixa;
    f.stIdTipoProx = estacao.stIdTipoProx;
    f.stUidCartao = stUidCartao;
    f.boConfirmado = entrada->confirmado();
    f.boUtilizaImpFis = estacao.boUtilizaImpFis;
    f.inCor1 = estacao.inCor[0];
    f.inCor2 = estacao.inCor[1];
    f.inCor3 = estacao.inCor[2];
    f.inCor4 = estacao.inCor[3];
    f.inCor5 = estacao.inCor[4];
    f.inCor6 = estacao.inCor[5];
    return f;
}

void TfrmTecladoGenericoPrivado::mostraValor(const std::string& antes) {
    const std::string& agora = entrada->display();
    if (agora == antes)
        return;
    q->lblInfo->setCaption(agora);
    // A card read marks only the value it put on display.
    defineMifare(false);
}

void TfrmTecladoGenericoPrivado::defineMifare(bool deCartao) {
    mifare_ = deCartao;
    boMifare = deCartao;
}

void TfrmTecladoGenericoPrivado::fecha() {
    // The platform's rule: closing marks the dialog; the modal loop ends
    // once the current handler has returned.
    fechando_ = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            const int r = entrada->confirmado() ? QDialog::Accepted : QDialog::Rejected;
            if (!dll::AdiaFechamento(q, r))
                q->QDialog::done(r);
        },
        Qt::QueuedConnection);
}

void TfrmTecladoGenericoPrivado::abandonaPeloHost() {
    if (abandonado_)
        return;
    abandonado_ = true;
    fechando_ = true;
    entrada->naoConfirmado();
    QMetaObject::invokeMethod(q, [this] { fechaAbandonado(); }, Qt::QueuedConnection);
}

void TfrmTecladoGenericoPrivado::fechaAbandonado() {
    // The windows over the keypad close first, from the top: each one's
    // modal loop then ends, and so does the keypad's once they have.
    for (int i = 0; i < 32; ++i) {
        QWidget* topo = QApplication::activeModalWidget();
        auto* dialogo = qobject_cast<QDialog*>(topo);
        if (!dialogo || dialogo == q || !q->isVisible())
            break;
        if (auto* teclado = qobject_cast<TfrmTecladoGenerico*>(dialogo)) {
            auto& outro = privado(*teclado);
            outro.abandonado_ = true;
            outro.fechando_ = true;
            outro.entrada->naoConfirmado();
        }
        dialogo->done(QDialog::Rejected);
        if (QApplication::activeModalWidget() == topo)
            break; // it would not close: leave the rest to it
    }
    q->QDialog::done(QDialog::Rejected);
}

std::string TfrmTecladoGenerico::FormataTelefone(const std::string& texto) const {
    return formataTelefone(texto);
}

void TfrmTecladoGenerico::InicializaForm(const std::string& stCabecalho,
                                         const std::string& stTitulo,
                                         const std::string& stMsgVazio, int inTamanho,
                                         bool boPonto, bool boVirgula, bool boMascarado,
                                         const std::string& stInfo, bool /*boReserva*/) {
    d->argumentos = {stCabecalho, stTitulo, stMsgVazio, inTamanho, boPonto, boVirgula,
                     boMascarado, stInfo};
    // The parameter file first: the mode is decided once, from all it needs.
    d->estacao = {};
    d->leParametros();
    auto& modo = d->modo;
    modo = ModoTeclado::decide(d->argumentos, msgPadrao->Msg("Consum_Coman"),
                               d->estacao.stIdTipoProx);
    d->entrada.emplace(modo, inTamanho, stInfo);

    sbtPonto->setVisible(modo.pontoVisivel);
    if (modo.mfe)
        sbtSenha->setVisible(true);
    setWindowTitle(zel::toQString(modo.cabecalho));
    lblCabec->setCaption(modo.cabecalho);
    lblTitulo->setCaption(stTitulo);
    sbtVirgula->setEnabled(modo.virgula);
    sbtPonto->setEnabled(modo.ponto);
    // Each separator key shows what it types: the locale's separator.
    const QString separador = zel::toQString(std::string(1, separadorDecimal()));
    sbtVirgula->setText(separador);
    sbtPonto->setText(separador);
    lblInfo->setCaption(stInfo);
    sbtSenha->setEnabled(modo.tecladoHabilitado);
    lblCodTela->setCaption(dll::MontaRodapeGeral(d->estacao.boUtilizaImpFis, "VMK00461", "S"));
    spbPesqCons->setVisible(modo.pesquisa);
    if (modo.pesquisa) {
        lblInfo->setFontPointSize(14);
        lblInfo->resize(185, lblInfo->height());
    } else {
        lblInfo->setFontPointSize(18);
    }
    if (modo.cartao)
        InicializaCartaoMifare();
    if (modo.cartao || modo.pesquisa)
        d->preconecta();
    d->defineMifare(false);
}

void TfrmTecladoGenericoPrivado::leParametros() {
    const std::string caminho =
        zel::ExtractShortPathName(zel::StationFolder() + "/PARAMETROSZEL.CDS");
    if (caminho.empty()) {
        std::copy(std::begin(kCoresPadrao), std::end(kCoresPadrao), estacao.inCor);
        estacao.stIdEsquema = "002";
        return;
    }
    // Whatever is wrong with the file, the operator is told which file.
    const std::string erro =
        dll::Formata(dll::TextoTraduzido("TfrmTecladoGenerico", "Arquivo de parâmetros %1 inválido"),
                     {zel::pathForMessage(caminho)}) +
        ": ";
    try {
        auto& cds = *q->cdsParametrosZel;
        cds.LoadFromFile(caminho, kLimiteParametros);
        static const char* const kCores[6] = {"INCOR1", "INCOR2", "INCOR3",
                                              "INCOR4", "INCOR5", "INCOR6"};
        for (int i = 0; i < 6; ++i)
            estacao.inCor[i] = leInteiro32(cds, kCores[i]);
        estacao.stCdFilial = cds.FieldByName("CDFILIAL").AsString();
        estacao.stCdCaixa = cds.FieldByName("CDCAIXA").AsString();
        estacao.stIdEsquema = cds.FieldByName("IDESQUEMA").AsString();
        estacao.boUtilizaImpFis = cds.FieldByName("UTILIZAIMPFIS").AsBoolean();
        estacao.stIdTipoProx = cds.FieldByName("IDTIPOPROX").AsString();
    } catch (const zel::EDataPacketError& e) {
        throw zel::Exception(erro + e.reason());
    } catch (const zel::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw zel::Exception(erro + e.what());
    }
}

} // namespace Cli_Vmk00461
