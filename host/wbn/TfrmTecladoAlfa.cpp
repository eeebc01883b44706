#include "host/wbn/TfrmTecladoAlfa.h"

#include "host/dll/Aparencia.h"
#include "host/dll/Janela.h"
#include "host/dll/Acessivel.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/dll/Trad.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TecladoTela_p.h"
#include "platform/core/Win1252.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace Pkg_Wbn00738 {
namespace {

using dll::fonteArial;

constexpr QSize kTecla(56, 52);
constexpr int kEspaco = 6;

} // namespace

TfrmTecladoAlfa::TfrmTecladoAlfa(const std::string& stTexto, bool boMascarado, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      inicial_(stTexto),
      texto_(zel::toQString(stTexto)),
      mascarado_(boMascarado) {
    criaControles();
    ligaEventos();
    dll::Trad(this);
    mostraTexto();
}

void TfrmTecladoAlfa::criaControles() {
    setObjectName(QStringLiteral("frmTecladoAlfa"));
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);

    // Margins, gaps and the window's border: what does not scale.
    const double fator = fatorQueCabe(parentWidget(), 10 * kTecla.width(), 9 * kEspaco + 2 * 16 + 4);
    const QSize teclaVista = escala(kTecla, fator);
    const int largura = 10 * teclaVista.width() + 9 * kEspaco;

    lblTexto = new dll::TRotulo(this);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setFont(fonteArial(26, true));
    lblTexto->setFixedSize(largura, 56);
    lblTexto->setMargin(10);
    lblTexto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The end of a long text is where the operator types: it stays in view.
    lblTexto->setMostraFim(true);
    lblTexto->setCorFundo(QColor(0xF2, 0xF2, 0xF2));
    lblTexto->setCorTexto(QColor(0x20, 0x20, 0x20));
    dll::TornaDisplay(lblTexto, QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmTecladoAlfa", "Texto digitado")));

    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(kEspaco);
    grade->setVerticalSpacing(kEspaco);
    const EstiloTecla tecla{dll::kCorCinza, Qt::white, fonteArial(int(24 * fator), false), teclaVista};
    montaTeclado(this, grade, tecla,
                 AcoesTeclado{[this](QChar c) { Tecla(c); }, [this] { Apaga(); }, {}});

    const QSize grande((largura - kEspaco) / 2, 60);
    btnCancela = criaTecla(this, QStringLiteral("btnCancela"), QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmTecladoAlfa", "Cancelar")),
                           EstiloTecla{dll::kCorCancela, Qt::white, fonteArial(22, true), grande});
    btnConfirma = criaTecla(this, QStringLiteral("btnConfirma"), QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmTecladoAlfa", "Confirmar")),
                            EstiloTecla{dll::kCorConfirma, Qt::white, fonteArial(22, true), grande});
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(kEspaco);
    botoes->addWidget(btnCancela);
    botoes->addWidget(btnConfirma);

    auto* corpo = new QVBoxLayout(this);
    corpo->setContentsMargins(16, 16, 16, 16);
    corpo->setSpacing(12);
    corpo->addWidget(lblTexto);
    corpo->addLayout(grade);
    corpo->addLayout(botoes);
    corpo->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmTecladoAlfa::ligaEventos() {
    connect(btnConfirma, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(btnCancela, &QAbstractButton::clicked, this, &QDialog::reject);
}

std::string TfrmTecladoAlfa::Executa() {
    // The window below may take this one with it while it is open.
    const std::string inicial = inicial_;
    const QPointer<TfrmTecladoAlfa> vivo(this);
    const int resultado = dll::ExecutaModal(this);
    if (!vivo || resultado != QDialog::Accepted)
        return inicial;
    return Texto();
}

std::string TfrmTecladoAlfa::Texto() const {
    return zel::toWin1252(texto_);
}

void TfrmTecladoAlfa::Tecla(QChar c) {
    texto_.append(c);
    mostraTexto();
}

void TfrmTecladoAlfa::Apaga() {
    if (texto_.isEmpty())
        return;
    // One QChar goes in per key, so removing one takes back exactly one keystroke.
    texto_.chop(1);
    mostraTexto();
}

void TfrmTecladoAlfa::mostraTexto() {
    const QString visivel = mascarado_ ? QString(texto_.size(), QLatin1Char('*')) : texto_;
    lblTexto->setText(visivel);
    dll::AvisaValorMudou(lblTexto, visivel);
}

void TfrmTecladoAlfa::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A repeat from a key that is still held down does not close the dialog, but the event is
        // consumed all the same. Backspace below does accept repeats, so holding it keeps erasing.
        if (!e->isAutoRepeat())
            accept();
        return;
    case Qt::Key_Escape:
        if (!e->isAutoRepeat())
            reject();
        return;
    case Qt::Key_Backspace:
        Apaga();
        return;
    default:
        break;
    }
    const QChar c = caractereDigitado(e);
    // A null character means the key types nothing, so the event is marked as not handled.
    if (c.isNull()) {
        e->ignore();
        return;
    }
    Tecla(c);
}

void TfrmTecladoAlfa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The window has no frame, so its border is drawn here. The pen is 2 wide and centred on its
    // path; moving the path in by 1 keeps the whole line inside the window.
    p.setPen(QPen(dll::kCorLaranja, 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void TfrmTecladoAlfa::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dll::CentraSobre(this, parentWidget());
}

std::string TecladoAlfaNumericoPadrao(const std::string& stTexto, bool boMascarado,
                                      int /*inReserva1*/, int /*inReserva2*/) {
    if (!dll::PodeMostrarJanelas())
        throw zel::Exception(
            dll::TextoTraduzido("TfrmTecladoAlfa", "Não foi possível abrir o teclado alfanumérico. "
                                                   "Tente de novo; se continuar, chame o suporte."),
            dll::TextoTraduzido("TfrmTecladoAlfa",
                                "Não foi possível abrir o teclado alfanumérico: nenhuma aplicação de widgets roda nesta thread"));
    QPointer<TfrmTecladoAlfa> form = new TfrmTecladoAlfa(stTexto, boMascarado, dll::JanelaAtiva());
    const std::string texto = form->Executa();
    delete form.data();
    return texto;
}

void TfrmTecladoAlfa::done(int resultado) {
    if (dll::AdiaFechamento(this, resultado))
        return;
    QDialog::done(resultado);
}

} // namespace Pkg_Wbn00738
