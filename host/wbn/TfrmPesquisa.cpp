#include "host/wbn/TfrmPesquisa.h"

#include "host/dll/Aparencia.h"
#include "host/dll/Cores.h"
#include "host/dll/Janela.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TRotulo.h"
#include "host/dll/Trad.h"
#include "host/wbn/ModeloPesquisa.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TecladoTela_p.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Pkg_Wbn00738 {
namespace {

using dll::fonteArial;

constexpr int kAlturaLinha = 44; // a finger's height
constexpr QSize kTecla(52, 48);
constexpr int kEspaco = 6;
constexpr int kGrande = 140; // the confirm and cancel buttons' width
constexpr int kAlturaCabecalho = 40;
constexpr int kBordaLista = 1;  // the filter's and the list's border
constexpr int kBarraLista = 16; // the scroll bars' thickness
// No limit, for the sheet: the style adds a widget's border and padding to a
// maximum it names, so Qt's own limit there would pass it and be refused.
constexpr int kSemLimite = 1 << 20;
// The list's fonts, which its column widths are measured in.
QFont kFonteCelula() { return fonteArial(16, false); }
QFont kFonteCabecalho() { return fonteArial(16, true); }

QString corCss(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Keys the colour of the window behind them would vanish (a station without
// a parameter file passes 0 for every colour): they take a grey that shows.
QColor faceVisivel(const QColor& face, const QColor& fundo) {
    const int dr = face.red() - fundo.red(), dg = face.green() - fundo.green(), db = face.blue() - fundo.blue();
    if (dr * dr + dg * dg + db * db >= 64 * 64)
        return face;
    return fundo.lightness() > 128 ? QColor(0x80, 0x80, 0x80) : QColor(0xA0, 0xA0, 0xA0);
}

// One base style for the list, whatever the host's; made once, freed with
// the application.
QStyle* estiloProprio() {
    static QPointer<QStyle> estilo;
    if (!estilo) {
        estilo = QStyleFactory::create(QStringLiteral("Fusion"));
        estilo->setParent(QCoreApplication::instance());
    }
    return estilo;
}

zel::TClientDataSet& exigeAberto(zel::TClientDataSet* cds) {
    if (!cds)
        throw FalhaDaLista(dll::TextoTraduzido("TfrmPesquisa", "Não foi possível abrir a lista de pesquisa: nenhum dataset foi informado"));
    if (!cds->Active())
        throw FalhaDaLista(dll::Formata(
            dll::TextoTraduzido("TfrmPesquisa", "Não foi possível abrir a lista de pesquisa: o dataset \"%1\" não está aberto"),
            {cds->Name()}));
    return *cds;
}

} // namespace

TfrmPesquisa::TfrmPesquisa(zel::TClientDataSet* cds, int inCor1, int inCor2, int inCor3, int inCor5,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      cds_(&exigeAberto(cds)),
      fundo_(dll::paraQColor(inCor5)) {
    modelo_ = new ModeloPesquisa(*cds_, this);
    criaControles(inCor1, inCor2, inCor3);
    ligaEventos();
    dll::Trad(this);
    atualizaVazio();
    tamanhos_.lembra(*this);
}

bool TfrmPesquisa::event(QEvent* e) {
    const bool r = QDialog::event(e);
    tamanhos_.restaura(*this, *e);
    return r;
}

// Ungrabbing unregisters the scroller's gesture recognizer: left registered,
// every list opened would add one that each later gesture runs through.
TfrmPesquisa::~TfrmPesquisa() {
    QScroller::ungrabGesture(grdPesquisa->viewport());
}

void TfrmPesquisa::criaControles(int inCor1, int inCor2, int inCor3) {
    setObjectName(QStringLiteral("frmPesquisa"));
    setModal(true);
    const QColor cabecalho = dll::paraQColor(inCor1);
    // The keys and the two big buttons shrink to the screen's width; the
    // margins and gaps do not.
    fator_ = fatorQueCabe(parentWidget(), 10 * kTecla.width() + kGrande, 10 * kEspaco + 24);
    tecla_ = escala(kTecla, fator_);
    modelo_->defineCores(Qt::white, dll::paraQColor(inCor2));
    criaFiltro();
    criaGrade(dll::paraQColor(inCor3));
    criaVazio();
    auto* teclas = criaBotoes(cabecalho);

    auto* corpo = new QVBoxLayout(this);
    corpo->setContentsMargins(12, 12, 12, 12);
    corpo->setSpacing(8);
    corpo->addWidget(edtFiltro);
    corpo->addWidget(grdPesquisa, 1);
    corpo->addLayout(teclas);
    defineFolha(cabecalho, dll::paraQColor(inCor2), dll::paraQColor(inCor3));
    dimensiona();
    tamanhos_.lembraTamanho(size());
}

// The filter line, the list and its scroll bars are drawn by the style: so
// that a host's style, palette, font or style sheet cannot reach them, they
// take a style of their own and a sheet of the list's own that names every
// property a host's sheet could set on them.
void TfrmPesquisa::defineFolha(const QColor& cabecalho, const QColor& impar, const QColor& selecao) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             edtFiltro, grdPesquisa, grdPesquisa->viewport(), grdPesquisa->horizontalHeader(),
             grdPesquisa->verticalScrollBar(), grdPesquisa->horizontalScrollBar()})
        w->setStyle(estiloProprio());
    // Every rule starts at the dialog's name: it then outranks whatever a
    // host's sheet says of the same widgets.
    const QString folha = QStringLiteral(
        "#frmPesquisa * { min-width: 0; min-height: 0; max-width: %10px; max-height: %10px;"
        " margin: 0; padding: 0; border: none; }"
        "#frmPesquisa QLineEdit#edtFiltro { font: 22px \"Arial\"; color: #000000; background: #FFFFFF;"
        " border: %6px solid #A0A0A0; border-radius: 0; padding: 0 6px;"
        " min-height: 46px; max-height: 46px;"
        " selection-color: %2; selection-background-color: %1; qproperty-alignment: AlignLeft; }"
        "#frmPesquisa QTableView#grdPesquisa { font: 16px \"Arial\"; color: #000000; background: #FFFFFF;"
        " border: %6px solid #A0A0A0; border-radius: 0;"
        " selection-color: %2; selection-background-color: %1; gridline-color: #FFFFFF;"
        " min-height: %8px; }"
        "#frmPesquisa QTableView#grdPesquisa::item { border: none; padding: 0; margin: 0; }"
        // A sheet's colour outranks the rows' own: each row's text is named
        // here with its background, so that it reads on it.
        "#frmPesquisa QTableView#grdPesquisa::item:!alternate:!selected { color: #000000; background: #FFFFFF; }"
        "#frmPesquisa QTableView#grdPesquisa::item:alternate:!selected { color: %11; background: %12; }"
        "#frmPesquisa QTableView#grdPesquisa::item:selected { color: %2; background: %1; }"
        "#frmPesquisa QHeaderView#cabecalho { font: bold 16px \"Arial\"; background: %5;"
        " min-height: %9px; max-height: %9px; }"
        "#frmPesquisa QHeaderView::section { font: bold 16px \"Arial\"; background: %3; color: %4;"
        " border: none; border-right: 1px solid %5; padding: 0 4px; margin: 0; min-height: 0; }"
        "#frmPesquisa QScrollBar { background: #F0F0F0; }"
        "#frmPesquisa QScrollBar:vertical { width: %7px; min-width: %7px; max-width: %7px; }"
        "#frmPesquisa QScrollBar:horizontal { height: %7px; min-height: %7px; max-height: %7px; }"
        "#frmPesquisa QScrollBar::handle { background: #A0A0A0; border: none; margin: 3px; padding: 0;"
        " min-width: 32px; min-height: 32px; }"
        "#frmPesquisa QScrollBar::add-line, #frmPesquisa QScrollBar::sub-line { border: none;"
        " background: none; width: 0; height: 0; }"
        "#frmPesquisa QScrollBar::add-page, #frmPesquisa QScrollBar::sub-page { background: none; border: none; }"
        "#frmPesquisa QAbstractScrollArea::corner { background: #F0F0F0; border: none; }")
        .arg(corCss(selecao), corCss(dll::CorLegivelSobre(selecao)), corCss(cabecalho),
             corCss(dll::CorLegivelSobre(cabecalho)), corCss(fundo_))
        .arg(kBordaLista)
        .arg(kBarraLista)
        .arg(kAlturaCabecalho + 2 * kAlturaLinha)
        .arg(kAlturaCabecalho)
        .arg(kSemLimite)
        .arg(corCss(dll::CorLegivelSobre(impar)), corCss(impar));
    setStyleSheet(folha);
}

void TfrmPesquisa::criaFiltro() {
    edtFiltro = new QLineEdit(this);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    edtFiltro->setFont(fonteArial(22, false));
    edtFiltro->setMinimumHeight(48);
    edtFiltro->setPlaceholderText(QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Digite para filtrar")));
    edtFiltro->installEventFilter(this);
    corrigeDica();
    edtFiltro->setClearButtonEnabled(false);
    edtFiltro->setAccessibleName(QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Filtro")));
}

void TfrmPesquisa::criaGrade(const QColor& selecao) {
    grdPesquisa = new QTableView(this);
    grdPesquisa->setObjectName(QStringLiteral("grdPesquisa"));
    grdPesquisa->setAccessibleName(QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Registros")));
    // The filter line keeps the keyboard; the list moves under it.
    grdPesquisa->setFocusPolicy(Qt::NoFocus);
    grdPesquisa->setFont(kFonteCelula());
    grdPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPesquisa->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPesquisa->setWordWrap(false);
    grdPesquisa->setShowGrid(false);
    grdPesquisa->setAlternatingRowColors(true); // the sheet's colours of odd rows
    grdPesquisa->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grdPesquisa->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform, fixed rows: the view never measures 100,000 of them.
    QHeaderView* vertical = grdPesquisa->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setMinimumSectionSize(kAlturaLinha);
    vertical->setDefaultSectionSize(kAlturaLinha);
    vertical->hide();
    // Sizes first, rows after: set once rows exist, every one of them is resized.
    grdPesquisa->setModel(modelo_);
    criaCabecalho();

    QPalette pg = grdPesquisa->palette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        pg.setColor(grupo, QPalette::Highlight, selecao);
        pg.setColor(grupo, QPalette::HighlightedText, dll::CorLegivelSobre(selecao));
        pg.setColor(grupo, QPalette::Base, Qt::white);
    }
    grdPesquisa->setPalette(pg);
    // A drag scrolls the list, with the finger or the left button (a touch
    // the view does not take comes to it as the mouse); a tap still selects
    // and a double tap picks, since the scroller passes on presses that do
    // not become a drag.
    QScroller::grabGesture(grdPesquisa->viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties propriedades = QScroller::scroller(grdPesquisa->viewport())->scrollerProperties();
    propriedades.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                                 QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    propriedades.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                 QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScroller::scroller(grdPesquisa->viewport())->setScrollerProperties(propriedades);
}

void TfrmPesquisa::criaCabecalho() {
    QHeaderView* horizontal = grdPesquisa->horizontalHeader();
    // The sheet's fixed height is the column header's alone: on the hidden
    // row header it would cut the rows the view paints to its first.
    horizontal->setObjectName(QStringLiteral("cabecalho"));
    horizontal->setFont(kFonteCabecalho());
    horizontal->setFixedHeight(kAlturaCabecalho);
    horizontal->setHighlightSections(false);
    horizontal->setSectionsClickable(false);
    horizontal->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A field's display width is in characters of the list's font.
    const QFontMetrics fmCelula(kFonteCelula());
    const QFontMetrics fmCabecalho(kFonteCabecalho());
    const auto& colunas = modelo_->colunas();
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const int caracteres = colunas[i].largura > 0 ? colunas[i].largura : 10;
        const int largura = std::max(caracteres * fmCelula.averageCharWidth() + 16,
                                     fmCabecalho.horizontalAdvance(colunas[i].rotulo) + 20);
        horizontal->resizeSection(int(i), std::min(largura, 480));
    }
    horizontal->setStretchLastSection(true);
}

void TfrmPesquisa::criaVazio() {
    lblVazio = new dll::TRotulo(QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Nenhum registro encontrado.")),
                                grdPesquisa->viewport());
    lblVazio->setObjectName(QStringLiteral("lblVazio"));
    lblVazio->setFont(fonteArial(20, true));
    lblVazio->setAlignment(Qt::AlignCenter);
    lblVazio->setCorTexto(dll::kCorCinza);
}

QGridLayout* TfrmPesquisa::criaBotoes(const QColor& cabecalho) {
    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(kEspaco);
    grade->setVerticalSpacing(kEspaco);
    const QColor face = faceVisivel(cabecalho, fundo_);
    const EstiloTecla tecla{face, dll::CorLegivelSobre(face), fonteArial(int(22 * fator_), false), tecla_};
    montaTeclado(this, grade, tecla,
                 AcoesTeclado{[this](QChar c) { edtFiltro->insert(QString(c)); },
                              [this] { edtFiltro->backspace(); }, [this] { edtFiltro->clear(); }});

    const QSize grande(larguraGrande(), 2 * tecla_.height() + kEspaco);
    btnConfirma = criaTecla(this, QStringLiteral("btnConfirma"), QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Confirmar")),
                            EstiloTecla{dll::kCorConfirma, Qt::white, fonteArial(int(20 * fator_), true), grande});
    btnCancela = criaTecla(this, QStringLiteral("btnCancela"), QString::fromUtf8(QT_TRANSLATE_NOOP("TfrmPesquisa", "Cancelar")),
                           EstiloTecla{dll::kCorCancela, Qt::white, fonteArial(int(20 * fator_), true), grande});
    grade->addWidget(btnConfirma, 0, 10, 2, 1);
    grade->addWidget(btnCancela, 2, 10, 2, 1);
    return grade;
}

int TfrmPesquisa::larguraGrande() const {
    return int(kGrande * fator_);
}

void TfrmPesquisa::dimensiona() {
    // As wide as the columns want and as tall as a comfortable list, within
    // the screen the list opens on.
    const QHeaderView* h = grdPesquisa->horizontalHeader();
    int colunas = 0;
    for (int i = 0; i < h->count(); ++i)
        colunas += h->sectionSize(i);
    // The list's border and scroll bar as its sheet draws them.
    const int grade = colunas + 2 * kBordaLista + kBarraLista;
    const int teclado = 10 * tecla_.width() + 10 * kEspaco + larguraGrande();
    int largura = std::max(grade, teclado) + 24;
    int altura = 48 + 40 + 8 * kAlturaLinha + 4 * tecla_.height() + 3 * kEspaco + 2 * 8 + 24;
    const QScreen* tela = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (tela) {
        const QRect area = tela->availableGeometry();
        largura = std::min(largura, area.width());
        altura = std::min(altura, area.height());
    }
    // On a screen narrower than the columns want, each column keeps its
    // label whole (the section's padding and border beside it) and the room
    // left is shared in proportion to what each wanted beyond that, so that
    // every column stands in the list without scrolling; long cells elide.
    QHeaderView* cab = grdPesquisa->horizontalHeader();
    const int disponivel = largura - 24 - (grade - colunas);
    if (colunas > disponivel && colunas > 0) {
        const QFontMetrics fm(kFonteCabecalho());
        const auto& cols = modelo_->colunas();
        std::vector<int> minimo(std::size_t(cab->count())), quer(minimo.size());
        int somaMinimos = 0, somaExtras = 0;
        for (int i = 0; i < cab->count(); ++i) {
            const auto k = std::size_t(i);
            quer[k] = cab->sectionSize(i);
            minimo[k] = std::min(quer[k], fm.horizontalAdvance(cols[k].rotulo) + 12);
            somaMinimos += minimo[k];
            somaExtras += quer[k] - minimo[k];
        }
        const int sobra = disponivel - somaMinimos;
        for (int i = 0; i < cab->count(); ++i) {
            const auto k = std::size_t(i);
            const int largura = sobra >= 0
                                    ? minimo[k] + int(std::int64_t(quer[k] - minimo[k]) * sobra / std::max(1, somaExtras))
                                    : minimo[k] * disponivel / std::max(1, somaMinimos); // labels cut
            cab->resizeSection(i, std::max(1, largura));
        }
    }
    grdPesquisa->setMinimumHeight(kAlturaCabecalho + 2 * kAlturaLinha);
    resize(largura, altura);
}

void TfrmPesquisa::ligaEventos() {
    connect(edtFiltro, &QLineEdit::textChanged, this, &TfrmPesquisa::edtFiltroChange);
    connect(grdPesquisa, &QAbstractItemView::doubleClicked, this, &TfrmPesquisa::grdPesquisaDblClick);
    connect(btnConfirma, &QAbstractButton::clicked, this, &TfrmPesquisa::btnConfirmaClick);
    connect(btnCancela, &QAbstractButton::clicked, this, &QDialog::reject);
    preparo_ = new QTimer(this);
    preparo_->setInterval(0);
    connect(preparo_, &QTimer::timeout, this, &TfrmPesquisa::preparaChaves);
    grdPesquisa->viewport()->installEventFilter(this);
}

bool TfrmPesquisa::Executa() {
    // The window below may take this one with it while it is open.
    zel::TClientDataSet* cds = cds_;
    const QPointer<TfrmPesquisa> vivo(this);
    const int resultado = dll::ExecutaModal(this);
    if (!vivo || resultado != QDialog::Accepted || escolhido_ <= 0)
        return false;
    cds->SetRecNo(escolhido_);
    return true;
}

void TfrmPesquisa::edtFiltroChange() {
    modelo_->Filtra(edtFiltro->text());
    atualizaVazio();
}

void TfrmPesquisa::atualizaVazio() {
    // The cursor stands on the first row the filter leaves.
    const bool vazio = modelo_->rowCount() == 0;
    if (!vazio) {
        grdPesquisa->setCurrentIndex(modelo_->index(0, 0));
        grdPesquisa->scrollToTop();
    }
    lblVazio->setGeometry(grdPesquisa->viewport()->rect());
    lblVazio->setVisible(vazio);
    btnConfirma->setEnabled(!vazio);
}

// The search keys are built in slices while the operator reads the list,
// each slice well within a frame, so the first keystroke finds them made.
void TfrmPesquisa::preparaChaves() {
    QElapsedTimer relogio;
    relogio.start();
    while (!modelo_->PreparaChaves(2048)) {
        if (relogio.elapsed() >= 4)
            return;
    }
    preparo_->stop();
}

void TfrmPesquisa::btnConfirmaClick() {
    Escolhe(grdPesquisa->currentIndex().row());
}

void TfrmPesquisa::grdPesquisaDblClick(const QModelIndex& indice) {
    Escolhe(indice.row());
}

void TfrmPesquisa::Escolhe(int linhaVista) {
    const int linha = modelo_->linhaDoPacote(linhaVista);
    if (linha < 0)
        return;
    escolhido_ = linha + 1;
    accept();
}

void TfrmPesquisa::moveCursor(int passos) {
    const int linhas = modelo_->rowCount();
    if (linhas == 0)
        return;
    const int atual = std::max(0, grdPesquisa->currentIndex().row());
    const int nova = std::clamp(atual + passos, 0, linhas - 1);
    const QModelIndex indice = modelo_->index(nova, std::max(0, grdPesquisa->currentIndex().column()));
    grdPesquisa->setCurrentIndex(indice);
    grdPesquisa->scrollTo(indice);
}

void TfrmPesquisa::keyPressEvent(QKeyEvent* e) {
    const int pagina = std::max(1, grdPesquisa->viewport()->height() / kAlturaLinha - 1);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!e->isAutoRepeat())
            btnConfirmaClick();
        return;
    case Qt::Key_Escape:
        if (!e->isAutoRepeat())
            reject();
        return;
    case Qt::Key_Up:
        moveCursor(-1);
        return;
    case Qt::Key_Down:
        moveCursor(1);
        return;
    case Qt::Key_PageUp:
        moveCursor(-pagina);
        return;
    case Qt::Key_PageDown:
        moveCursor(pagina);
        return;
    case Qt::Key_Backspace:
        // Keys that reached the form rather than the filter line still filter.
        edtFiltro->backspace();
        return;
    default:
        break;
    }
    const QChar c = caractereDigitado(e);
    if (c.isNull()) {
        e->ignore();
        return;
    }
    edtFiltro->insert(QString(c));
}

// The sheet makes the placeholder its text colour at half alpha, 4:1 on
// white: after each polish it takes a grey that reads at 4.5:1.
void TfrmPesquisa::corrigeDica() {
    const QColor dica(0x5F, 0x5F, 0x5F);
    QPalette p = edtFiltro->palette();
    if (p.color(QPalette::Active, QPalette::PlaceholderText) == dica &&
        p.color(QPalette::Inactive, QPalette::PlaceholderText) == dica)
        return;
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(grupo, QPalette::PlaceholderText, dica);
    edtFiltro->setPalette(p);
}

bool TfrmPesquisa::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == edtFiltro && (e->type() == QEvent::Polish || e->type() == QEvent::PaletteChange ||
                              e->type() == QEvent::StyleChange)) {
        const bool r = QDialog::eventFilter(alvo, e);
        corrigeDica();
        return r;
    }
    if (alvo == grdPesquisa->viewport() && e->type() == QEvent::Resize)
        lblVazio->setGeometry(grdPesquisa->viewport()->rect());
    return QDialog::eventFilter(alvo, e);
}

void TfrmPesquisa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fundo_);
}

void TfrmPesquisa::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dll::CentraSobre(this, parentWidget());
    edtFiltro->setFocus();
    if (!modelo_->chavesProntas())
        preparo_->start();
}

bool PesquisaPadrao(zel::TClientDataSet* cds, int /*inOpcao*/, const std::string& /*stMultiSelecao*/,
                    int inCor1, int inCor2, int inCor3, int inCor5, int /*inReserva*/) {
    if (!dll::PodeMostrarJanelas())
        throw FalhaDaLista(dll::TextoTraduzido(
            "TfrmPesquisa", "Não foi possível abrir a lista de pesquisa: nenhuma aplicação de widgets roda nesta thread"));
    QPointer<TfrmPesquisa> form = new TfrmPesquisa(cds, inCor1, inCor2, inCor3, inCor5, dll::JanelaAtiva());
    const bool escolheu = form->Executa();
    delete form.data();
    return escolheu;
}

void TfrmPesquisa::done(int resultado) {
    if (dll::AdiaFechamento(this, resultado))
        return;
    QDialog::done(resultado);
}

} // namespace Pkg_Wbn00738
