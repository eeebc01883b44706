#include "host/dll/CaixaMensagem.h"

#include "host/dll/Janela.h"
#include "host/dll/Aparencia.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace dll {
namespace {

struct Aparencia {
    QColor destaque;
    const char* titulo; // catalogued, UTF-8
    QChar simbolo;
};

// One look per kind, whatever the scheme a caller passes: a kind outside
// the enumeration reads as a warning. Each accent reads at 4.5:1 on the
// white box, as its title and the white text of its button must.
Aparencia aparenciaDe(TTipoMsg tipo) {
    switch (tipo) {
    case tmInformacao:
        return {QColor(0x1F, 0x6F, 0xB8), QT_TRANSLATE_NOOP("CaixaMensagem", "Informação"), QLatin1Char('i')};
    case tmConfirmacao:
        return {QColor(0x1E, 0x84, 0x49), QT_TRANSLATE_NOOP("CaixaMensagem", "Confirmação"), QLatin1Char('?')};
    case tmErro:
        return {QColor(0xC4, 0x3E, 0x0F), QT_TRANSLATE_NOOP("CaixaMensagem", "Erro"), QChar(0x00D7)};
    case tmAviso:
    default:
        return {QColor(0x9A, 0x5B, 0x00), QT_TRANSLATE_NOOP("CaixaMensagem", "Atenção"), QLatin1Char('!')};
    }
}

QPixmap desenhaIcone(const QColor& cor, QChar simbolo, int lado) {
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(QRectF(1, 1, lado - 2, lado - 2));
    p.setFont(fonteArial(lado * 2 / 3, true));
    p.setPen(CorLegivelSobre(cor));
    p.drawText(QRect(0, 0, lado, lado), Qt::AlignCenter, QString(simbolo));
    return pm;
}

// Word wrap breaks only at blanks: a long run without one (a path, a hex
// dump) gets break opportunities so it wraps instead of widening the box.
QString quebravel(const QString& texto) {
    constexpr int kMaxSemQuebra = 40;
    QString r;
    r.reserve(texto.size());
    int corrida = 0;
    for (QChar c : texto) {
        corrida = c.isSpace() ? 0 : corrida + 1;
        if (corrida > kMaxSemQuebra) {
            r.append(QChar(0x200B));
            corrida = 1;
        }
        r.append(c);
    }
    return r;
}

QString textoDaMensagem(const std::string& texto) {
    QString q = zel::toQString(texto);
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return quebravel(q);
}

} // namespace

CaixaMensagem::CaixaMensagem(const MensagemInfo& info, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    criaControles(info);
    ligaEventos(info);
}

void CaixaMensagem::criaControles(const MensagemInfo& info) {
    const Aparencia ap = aparenciaDe(info.tipo);
    defineCores(ap.destaque);
    setObjectName(QStringLiteral("frmMensagem"));
    setModal(true);
    // The caller's title as given; the kind's own in the operator's language.
    const QString titulo = info.titulo.empty() ? TraduzQt("CaixaMensagem", ap.titulo) : zel::toQString(info.titulo);
    setWindowTitle(titulo);
    criaCabeca(ap.simbolo, titulo);
    criaTexto(info.texto);
    criaBotao();
    if (!info.detalhe.empty())
        criaDetalhe(info.detalhe);
    montaCorpo(areaDoTexto());
}

void CaixaMensagem::defineCores(const QColor& destaque) {
    destaque_ = destaque;
    fundo_ = Qt::white;
    texto_ = QColor(0x20, 0x20, 0x20);
}

void CaixaMensagem::criaCabeca(QChar simbolo, const QString& titulo) {
    lblIcone = new TRotulo(this);
    lblIcone->setObjectName(QStringLiteral("lblIcone"));
    lblIcone->setPixmap(desenhaIcone(destaque_, simbolo, 40));
    lblIcone->setFixedSize(40, 40);

    lblTitulo = new TRotulo(titulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setFont(fonteArial(20, true));
    lblTitulo->setCorTexto(destaque_);
}

void CaixaMensagem::criaTexto(const std::string& texto) {
    // The text is the system's or a database's: never rich text.
    lblMensagem = new TRotulo(textoDaMensagem(texto), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setFont(fonteArial(18, false));
    lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMensagem->setCorTexto(texto_);
}

void CaixaMensagem::criaBotao() {
    btnOk = new TBlendedBitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setText(QStringLiteral("OK"));
    btnOk->setFont(fonteArial(22, true));
    btnOk->setColor(destaque_);
    btnOk->setFontColor(CorLegivelSobre(destaque_));
    btnOk->setFixedSize(160, 60);
}

// The technical cause, for whoever supports the station: hidden until the
// operator asks for it, in a smaller type under the message.
void CaixaMensagem::criaDetalhe(const std::string& detalhe) {
    btnDetalhes = new TBlendedBitBtn(this);
    btnDetalhes->setObjectName(QStringLiteral("btnDetalhes"));
    btnDetalhes->setText(TraduzQt("CaixaMensagem", "Detalhes"));
    btnDetalhes->setFont(fonteArial(20, true));
    btnDetalhes->setColor(QColor(0x5A, 0x5A, 0x5A));
    btnDetalhes->setFontColor(CorLegivelSobre(QColor(0x5A, 0x5A, 0x5A)));
    btnDetalhes->setFixedSize(160, 60);

    lblDetalhe = new TRotulo(textoDaMensagem(detalhe), this);
    lblDetalhe->setObjectName(QStringLiteral("lblDetalhe"));
    lblDetalhe->setWordWrap(true);
    lblDetalhe->setFont(fonteArial(15, false));
    lblDetalhe->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDetalhe->setCorTexto(QColor(0x20, 0x20, 0x20));
    lblDetalhe->setCorFundo(QColor(0xF2, 0xF2, 0xF2));
    lblDetalhe->setMargin(8);
    lblDetalhe->setVisible(false);
}

QWidget* CaixaMensagem::areaDoTexto() {
    // The text wraps within a width that suits it, between a comfortable
    // minimum and what the screen leaves.
    const QScreen* tela = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int maxTela = tela ? tela->availableGeometry().width() - 120 : 560;
    // The title, the buttons and the margins take the rest of the height.
    alturaMaxima_ = std::max(120, (tela ? tela->availableGeometry().height() : 600) - 220);
    const int maxLargura = std::max(280, std::min(560, maxTela));
    int natural = 0;
    const QFontMetrics fm(lblMensagem->fonte());
    for (const QString& linha : lblMensagem->text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(linha) + 4);
    const int largura = std::clamp(natural, 280, maxLargura);
    lblMensagem->setFixedWidth(largura);
    // An empty text (the keypad's default message for an empty value) has
    // no height of its own: it keeps one line's.
    const int altura = std::max(lblMensagem->heightForWidth(largura), fm.height());
    lblMensagem->setMinimumHeight(altura);
    if (!lblDetalhe && altura <= alturaMaxima_)
        return lblMensagem;
    // A text taller than the screen, or one with its detail to show, scrolls
    // within what the screen leaves, so that OK stays in reach.
    conteudo_ = new QWidget;
    conteudo_->setObjectName(QStringLiteral("conteudoMensagem"));
    auto* pilha = new QVBoxLayout(conteudo_);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(12);
    pilha->addWidget(lblMensagem);
    if (lblDetalhe) {
        lblDetalhe->setFixedWidth(largura);
        lblDetalhe->setMinimumHeight(std::max(lblDetalhe->heightForWidth(largura),
                                              QFontMetrics(lblDetalhe->fonte()).height()));
        pilha->addWidget(lblDetalhe);
    }
    rolagem_ = new QScrollArea(this);
    rolagem_->setObjectName(QStringLiteral("scrMensagem"));
    rolagem_->setFrameShape(QFrame::NoFrame);
    rolagem_->setFocusPolicy(Qt::NoFocus);
    rolagem_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem_->viewport()->setAutoFillBackground(false);
    rolagem_->setWidget(conteudo_);
    conteudo_->setAutoFillBackground(false); // setWidget turned it on: the box's white shows
    larguraTexto_ = largura;
    ajustaRolagem();
    return rolagem_;
}

// The scrolling area as tall as its text (and the detail, when shown), up
// to what the screen leaves.
void CaixaMensagem::ajustaRolagem() {
    conteudo_->layout()->activate();
    conteudo_->adjustSize();
    const int altura = conteudo_->sizeHint().height();
    const bool rola = altura > alturaMaxima_;
    // A text that fits shows no bar: a bar shown while the area catches up
    // with its new height would take the text's width.
    rolagem_->setVerticalScrollBarPolicy(rola ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    rolagem_->setFixedSize(larguraTexto_ + (rola ? rolagem_->verticalScrollBar()->sizeHint().width() : 0),
                           std::min(altura, alturaMaxima_));
}

void CaixaMensagem::montaCorpo(QWidget* areaTexto) {
    auto* cabeca = new QHBoxLayout;
    cabeca->setContentsMargins(0, 0, 0, 0);
    cabeca->setSpacing(12);
    cabeca->addWidget(lblIcone);
    cabeca->addWidget(lblTitulo, 1);

    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(0, 0, 0, 0);
    rodape->setSpacing(16);
    rodape->addStretch(1);
    if (btnDetalhes)
        rodape->addWidget(btnDetalhes);
    rodape->addWidget(btnOk);
    rodape->addStretch(1);

    auto* corpo = new QVBoxLayout(this);
    corpo->setContentsMargins(24, 20, 24, 20);
    corpo->setSpacing(16);
    corpo->addLayout(cabeca);
    corpo->addWidget(areaTexto);
    corpo->addLayout(rodape);
    corpo->setSizeConstraint(QLayout::SetFixedSize);
}

void CaixaMensagem::ligaEventos(const MensagemInfo& info) {
    connect(btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    if (btnDetalhes)
        connect(btnDetalhes, &QAbstractButton::clicked, this, [this] {
            lblDetalhe->setVisible(!lblDetalhe->isVisible());
            // The box grows or shrinks with it and stays over the window.
            ajustaRolagem();
            layout()->activate();
            CentraSobre(this, parentWidget());
        });
    // A time, in seconds, closes the box by itself.
    if (info.tempo > 0)
        QTimer::singleShot(info.tempo * 1000, this, &QDialog::accept);
}

void CaixaMensagem::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // A key still held from the keypad (its repeat) must not dismiss a
        // message the operator has not seen.
        if (!e->isAutoRepeat())
            accept();
        e->accept();
        return;
    default:
        e->ignore();
    }
}

void CaixaMensagem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fundo_);
    p.fillRect(QRect(0, 0, width(), 6), destaque_);
    p.setPen(QPen(destaque_, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void CaixaMensagem::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CentraSobre(this, parentWidget());
}

void CaixaMensagem::Mostra(const MensagemInfo& info) {
    if (!PodeMostrarJanelas()) {
        // One line, marked, so that a host's log tells it from its own.
        std::string texto = zel::win1252ToUtf8(info.texto);
        for (char& c : texto)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stderr, "mensagem: %s\n", texto.c_str());
        return;
    }
    // The window in front may close while the box is up (a card removed, a
    // time-out): the box must not be freed twice.
    QPointer<CaixaMensagem> caixa = new CaixaMensagem(info, JanelaAtiva());
    ExecutaModal(caixa);
    delete caixa.data();
}

void CaixaMensagem::done(int resultado) {
    if (AdiaFechamento(this, resultado))
        return;
    QDialog::done(resultado);
}

} // namespace dll
