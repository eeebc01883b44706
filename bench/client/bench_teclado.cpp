// The keypad against the bare toolkit, on Qt's offscreen platform:
//   the whole call (create, set up, show, paint, a scripted Enter, close,
//   free), with the station's parameter file present, against a bare QDialog
//   with the same 22 child widgets created, shown, painted and closed
//   (aim: within 1.1x);
//   one key from its event to the display changed, in plain, masked and
//   telephone entry, against a bare dialog that receives the same key event
//   the same way and sets its label (same font, same place) to the same text:
//   the floor any handler of a real key pays (aim: within 1.3x).

#include "bench/Figuras.h"

#include "client/Cli_Vmk00461.h"
#include "client/TLabel.h"
#include "client/TfrmTecladoGenerico_p.h"
#include "host/dll/Mensagem.h"
#include "platform/core/Win1252.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace Cli_Vmk00461;

namespace {

// A message would mean the call did not go as scripted; it is recorded,
// never shown (a modal box would wait for an operator).
std::string mensagemInesperada;

// Once the call has shown its window: let the window system's expose and
// the update that showing posted through, each of which paints it, then
// press Enter. Both dialogs are painted alike, whichever way they close.
void agendaEnter() {
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QTest::keyClick(w, Qt::Key_Return);
    });
}

// Counts the paints of the Enter key, a child both dialogs have, to check
// outside the timed runs that both are painted, and as often.
class ContaPinturas : public QObject {
public:
    int pinturas = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("sbtEnter"))
            ++pinturas;
        return false;
    }
};

// One call of the entry function, confirmed by the scripted Enter.
bool chamaTeclado() {
    agendaEnter();
    std::string valor;
    return TecladoNumerico(valor, "Mesa", "Informe o n\xFAmero da mesa", "Informe um valor", 10,
                           false, false, false, "12", false) &&
           valor == "12";
}

// The same 22 children as the keypad's design: a frame, four labels,
// seventeen buttons, at the design's places, with the toolkit's own look;
// Enter presses the default button, which accepts.
bool chamaDialogoNu() {
    struct Botao { const char* texto; int x, y, w, h; };
    static const Botao kBotoes[] = {
        {"Alt + C", 192, 37, 75, 58}, {".", 93, 304, 70, 46}, {"1", 18, 104, 70, 46},
        {"2", 93, 104, 70, 46},       {"3", 168, 104, 70, 46}, {"6", 168, 154, 70, 46},
        {"5", 93, 154, 70, 46},       {"4", 18, 154, 70, 46},  {"7", 18, 204, 70, 46},
        {"8", 93, 204, 70, 46},       {",", 93, 254, 70, 46},  {"", 168, 254, 70, 46},
        {"", 168, 304, 70, 46},       {"", 93, 304, 70, 46},   {"0", 18, 254, 70, 46},
        {"", 18, 304, 70, 46},        {"9", 168, 204, 70, 46},
    };
    agendaEnter();
    auto* d = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    d->setFixedSize(271, 375);
    auto* moldura = new QFrame(d);
    moldura->setGeometry(0, 0, 271, 375);
    moldura->setFrameShape(QFrame::Box);
    auto rotulo = [d](const char* texto, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromLatin1(texto), d);
        l->setGeometry(x, y, w, h);
    };
    rotulo("Informe o n\xFAmero da mesa", 10, 40, 172, 16);
    rotulo("12", 13, 62, 249, 28);
    rotulo("Vmk00461", 126, 358, 138, 14);
    rotulo("Mesa", 4, 8, 263, 25);
    QPushButton* enter = nullptr;
    for (const Botao& b : kBotoes) {
        auto* p = new QPushButton(QString::fromLatin1(b.texto), d);
        p->setGeometry(b.x, b.y, b.w, b.h);
        p->setFocusPolicy(Qt::NoFocus);
        if (b.x == 168 && b.y == 304) {
            enter = p;
            p->setObjectName(QStringLiteral("sbtEnter"));
        }
    }
    enter->setDefault(true);
    QObject::connect(enter, &QPushButton::clicked, d, &QDialog::accept);
    const int r = d->exec();
    delete d;
    return r == QDialog::Accepted;
}

void BM_TecladoNumerico(benchmark::State& state) {
    for (auto _ : state)
        if (!chamaTeclado()) {
            state.SkipWithError(("the call did not confirm 12: " + mensagemInesperada).c_str());
            break;
        }
}

void BM_QDialogNu(benchmark::State& state) {
    for (auto _ : state)
        if (!chamaDialogoNu()) {
            state.SkipWithError("the bare dialog was not accepted");
            break;
        }
}

// Both dialogs must be painted, and as often, for the figure to compare
// like with like.
bool pinturasIguais() {
    ContaPinturas nosso, nu;
    qApp->installEventFilter(&nosso);
    const bool ok = chamaTeclado();
    qApp->removeEventFilter(&nosso);
    qApp->installEventFilter(&nu);
    const bool okNu = chamaDialogoNu();
    qApp->removeEventFilter(&nu);
    std::fprintf(stderr, "bench_teclado: paints of a call: keypad %d, bare dialog %d\n",
                 nosso.pinturas, nu.pinturas);
    return ok && okNu && nosso.pinturas > 0 && nosso.pinturas == nu.pinturas;
}

// A dialog shown without its modal loop, set up as the entry function does,
// with a value typed in already.
std::unique_ptr<TfrmTecladoGenerico> abreDialogo(const std::string& cabecalho, bool mascarado,
                                                 const std::string& digitado) {
    auto d = std::make_unique<TfrmTecladoGenerico>();
    d->InicializaForm(cabecalho, "Informe o valor", "Informe um valor", 11, false, false,
                      mascarado, "", false);
    d->show();
    QCoreApplication::processEvents();
    for (char c : digitado) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier,
                    QString(QChar::fromLatin1(c)));
        QCoreApplication::sendEvent(d.get(), &e);
    }
    return d;
}

// One key an iteration: a digit, then Backspace, and so on; each changes
// the display.
void medeTeclas(benchmark::State& state, const std::string& cabecalho, bool mascarado,
                const std::string& digitado) {
    auto d = abreDialogo(cabecalho, mascarado, digitado);
    QKeyEvent digito(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    const std::string antes = privado(*d).display();
    QCoreApplication::sendEvent(d.get(), &digito);
    const std::string depois = privado(*d).display();
    QCoreApplication::sendEvent(d.get(), &apaga);
    if (depois == antes || privado(*d).display() != antes) {
        state.SkipWithError(("the keys did not change the display: " + antes + " / " + depois)
                                .c_str());
        return;
    }
    bool par = false;
    for (auto _ : state) {
        QCoreApplication::sendEvent(d.get(), (par = !par) ? &digito : &apaga);
        benchmark::DoNotOptimize(privado(*d).display().data());
    }
}

// Setting the display label's text to what those keys make of it.
void medeRotulo(benchmark::State& state, const std::string& cabecalho, bool mascarado,
                const std::string& digitado) {
    auto d = abreDialogo(cabecalho, mascarado, digitado);
    QKeyEvent digito(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    const QString antes = d->lblInfo->text();
    QCoreApplication::sendEvent(d.get(), &digito);
    const QString depois = d->lblInfo->text();
    QLabel* rotulo = d->lblInfo;
    bool par = false;
    for (auto _ : state) {
        rotulo->setText((par = !par) ? antes : depois);
        benchmark::DoNotOptimize(rotulo);
    }
}

// The floor of a key: a bare dialog that takes the same key event and sets
// its label's text to what the keypad's display shows before and after it.
class DialogoDeTecla : public QDialog {
public:
    DialogoDeTecla(const QLabel& modelo, QString antes, QString depois)
        : rotulo(new QLabel(antes, this)), antes(std::move(antes)), depois(std::move(depois)) {
        setFixedSize(271, 375);
        rotulo->setGeometry(modelo.geometry());
        rotulo->setFont(modelo.font());
        rotulo->setAlignment(modelo.alignment());
    }
    QLabel* rotulo;
    const QString antes, depois;

protected:
    // The toolkit's own path for a key: QDialog::event, then the handler.
    void keyPressEvent(QKeyEvent* e) override {
        rotulo->setText(e->key() == Qt::Key_Backspace ? antes : depois);
    }
};

void medeDialogoNu(benchmark::State& state, const std::string& cabecalho, bool mascarado,
                   const std::string& digitado) {
    QString antes, depois;
    std::unique_ptr<DialogoDeTecla> d;
    {
        auto teclado = abreDialogo(cabecalho, mascarado, digitado);
        QKeyEvent digito(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        antes = teclado->lblInfo->text();
        QCoreApplication::sendEvent(teclado.get(), &digito);
        depois = teclado->lblInfo->text();
        d = std::make_unique<DialogoDeTecla>(*teclado->lblInfo, antes, depois);
    }
    d->show();
    QCoreApplication::processEvents();
    QKeyEvent digito(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    bool par = false;
    for (auto _ : state) {
        QCoreApplication::sendEvent(d.get(), (par = !par) ? &digito : &apaga);
        benchmark::DoNotOptimize(d->rotulo);
    }
}

const std::string kTelefone = "Telefone do Consumidor";

void BM_TeclaSimples(benchmark::State& s) { medeTeclas(s, "Mesa", false, "1234"); }
void BM_RotuloSimples(benchmark::State& s) { medeRotulo(s, "Mesa", false, "1234"); }
void BM_TeclaMascarada(benchmark::State& s) { medeTeclas(s, "Senha", true, "1234"); }
void BM_RotuloMascarado(benchmark::State& s) { medeRotulo(s, "Senha", true, "1234"); }
// Ten digits on display, so the key makes eleven: "(11)98765-4325".
void BM_TeclaTelefone(benchmark::State& s) { medeTeclas(s, kTelefone, false, "1198765432"); }
void BM_RotuloTelefone(benchmark::State& s) { medeRotulo(s, kTelefone, false, "1198765432"); }
void BM_DialogoNuSimples(benchmark::State& s) { medeDialogoNu(s, "Mesa", false, "1234"); }
void BM_DialogoNuMascarado(benchmark::State& s) { medeDialogoNu(s, "Senha", true, "1234"); }
void BM_DialogoNuTelefone(benchmark::State& s) { medeDialogoNu(s, kTelefone, false, "1198765432"); }

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The station folder, with its parameter file.
    QTemporaryDir estacao;
    std::error_code erro;
    std::filesystem::copy_file(ZEL_CDS_SAMPLE, estacao.filePath("PARAMETROSZEL.CDS").toStdString(),
                               erro);
    if (!estacao.isValid() || erro) {
        std::fprintf(stderr, "bench_teclado: cannot lay the parameter file in %s: %s\n",
                     estacao.path().toLocal8Bit().constData(), erro.message().c_str());
        return 1;
    }
    qputenv("ZEL_DIR_ESTACAO", estacao.path().toLocal8Bit());
    dll::DefineApresentadorMensagem(
        [](const dll::MensagemInfo& m) { mensagemInesperada = m.texto; });

    // Fonts and the style load on the first window the process shows; a
    // station has done that long before its first keypad.
    pinturasIguais();
    if (!pinturasIguais()) {
        std::fprintf(stderr, "bench_teclado: the two dialogs were not painted alike%s%s\n",
                     mensagemInesperada.empty() ? "" : ": ", mensagemInesperada.c_str());
        return 1;
    }

    using zelbench::registra;
    registra("BM_TecladoNumerico", BM_TecladoNumerico)->Unit(benchmark::kMicrosecond);
    registra("BM_QDialogNu", BM_QDialogNu)->Unit(benchmark::kMicrosecond);
    for (auto [nome, fn] : {std::pair{"BM_TeclaSimples", &BM_TeclaSimples},
                            {"BM_DialogoNuSimples", &BM_DialogoNuSimples},
                            {"BM_RotuloSimples", &BM_RotuloSimples},
                            {"BM_TeclaMascarada", &BM_TeclaMascarada},
                            {"BM_DialogoNuMascarado", &BM_DialogoNuMascarado},
                            {"BM_RotuloMascarado", &BM_RotuloMascarado},
                            {"BM_TeclaTelefone", &BM_TeclaTelefone},
                            {"BM_DialogoNuTelefone", &BM_DialogoNuTelefone},
                            {"BM_RotuloTelefone", &BM_RotuloTelefone}})
        registra(nome, fn);
    return zelbench::corre(
        &argc, argv,
        {{"keypad_call", "BM_TecladoNumerico", "BM_QDialogNu", {1.1, 0}},
         {"key_plain", "BM_TeclaSimples", "BM_DialogoNuSimples", {1.3, 0}},
         {"key_masked", "BM_TeclaMascarada", "BM_DialogoNuMascarado", {1.3, 0}},
         {"key_telephone", "BM_TeclaTelefone", "BM_DialogoNuTelefone", {1.3, 0}}})
               ? 1
               : 0;
}
