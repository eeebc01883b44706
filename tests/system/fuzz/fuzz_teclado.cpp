// The keypad dialog under an operator who does anything: the entry function
// as the host calls it, on Qt's offscreen platform, with a set-up and then a
// sequence of keys, clicks and cards read from the input. The card reader
// runs over an in-memory pcscd, the search and the card lookup over a real
// SQLite database; messages are recorded, and the sibling package's
// keyboard, list and fiscal menu answer what the input says.
//
// After each event: a digit either goes in as its entry mode says (masked:
// one "*" more on display and the digit in the hidden value; telephone: the
// digit in stTelefone and the display its formatting; plain: the digit on
// display) or is refused at the length limit, changing nothing; backspace
// takes one character off in the same way; only confirm, cancel and a card
// read close the dialog; a display changed by anything but a card read is
// not marked as read from a card. A card is read on a thread of its own and
// its answer comes back as an event of the loop, so it may land after any
// later event: each event is checked as soon as it has been handled, and
// what the loop runs after it is checked on its own (there only a card read
// may close the dialog or change the display, and only to a card laid in
// this call, marked as read from a card, or to nothing when its lookup
// failed). After the call: the card reader is freed, and a confirmed
// telephone passes the telephone checks.

#include "GravadorMensagens.h"
#include "ParametrosTeste.h"
#include "FakePcsc.h"

#include "apps/zeldb/EsquemaZel.h"
#include "client/Cli_Vmk00461.h"
#include "client/Telefone.h"
#include "client/TfrmTecladoGenerico_p.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/wbn/PcscBackend.h"
#include "host/wbn/Rotinas.h"
#include "host/wbn/TPCSCConnector.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Cli_Vmk00461;

namespace {

[[noreturn]] void falha(const std::string& regra, const std::string& detalhe = {}) {
    std::fprintf(stderr, "fuzz_teclado: %s\n%s\n", regra.c_str(), detalhe.c_str());
    std::abort();
}

void exige(bool ok, const char* regra, const std::string& detalhe = {}) {
    if (!ok)
        falha(regra, detalhe);
}

// The input, read front to back; past its end every byte is 0.
class Entrada {
public:
    Entrada(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    unsigned byte() { return i_ < n_ ? p_[i_++] : 0u; }
    bool fim() const { return i_ >= n_; }
    std::string texto(std::size_t maximo) {
        std::string s(byte() % (maximo + 1), '\0');
        for (char& c : s)
            c = char(byte());
        return s;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

const std::string kLeitor = "Leitor Falso 00 00";

const char* const kCabecalhos[] = {"Mesa", "Telefone do Consumidor",
                                   "Telefone do Consumidor-quvo-", ("C\xF3" "digo NSU"), "Filial"};
const char* const kTitulos[] = {"Informe a comanda", "Informe o n\xFAmero da mesa", ""};
const char* const kMsgVazio[] = {"", "X", "MFe", "Vazio"};
const char* const kInfos[] = {"", "12", "abc", "(11)9"};

// The station: parameter files of several kinds, a database with the demo
// restaurant, the in-memory pcscd and the scripted sibling routines. Made
// once for the process, as a host's station is.
struct Estacao {
    QTemporaryDir raiz;
    std::vector<std::string> pastas;
    std::vector<std::string> cartoes;   // GET DATA answers, hex, of cards in the database
    std::vector<std::string> lidos;     // what the cards laid in this call answer, hex
    std::shared_ptr<zel::test::FakePcsc> pcsc = std::make_shared<zel::test::FakePcsc>();
    GravadorMensagens mensagens;
    Entrada* entrada = nullptr;         // the input of the call in progress

    Estacao() {
        if (!raiz.isValid())
            falha("cannot make the station folder");
        criaBanco();
        const std::vector<std::map<std::string, std::string>> parametros = {
            {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}},
            {{"CDFILIAL", "0001"}, {"IDTIPOPROX", "7"}},
            {{"CDFILIAL", "0001"}, {"IDTIPOPROX", "9"}, {"UTILIZAIMPFIS", "true"}},
            {{"CDFILIAL", "0002"}, {"UTILIZAIMPFIS", "true"}, {"IDESQUEMA", "001"}},
            {{"INCOR1:string", "azul"}}, // a colour that is no number: set-up fails
        };
        pastas.push_back(raiz.filePath(QStringLiteral("sem-parametros")).toStdString());
        for (std::size_t i = 0; i < parametros.size(); ++i)
            pastas.push_back(raiz.filePath(QStringLiteral("estacao%1").arg(i)).toStdString());
        for (const auto& p : pastas)
            if (!QDir().mkpath(QString::fromStdString(p)))
                falha("cannot make " + p);
        for (std::size_t i = 0; i < parametros.size(); ++i)
            gravaParametrosTeste(pastas[i + 1] + "/PARAMETROSZEL.CDS", parametros[i]);

        pcsc->SetReaders({kLeitor});
        Pkg_Wbn00738::PcscBackend::SetDefault(pcsc);
        Pkg_Wbn00738::TecladoAlfaNumerico = [this](const std::string&, bool, int, int) {
            return entrada->texto(12);
        };
        Pkg_Wbn00738::Pesquisa = [this](zel::TClientDataSet* cds, int, const std::string&, int,
                                        int, int, int, int) {
            const unsigned b = entrada->byte();
            if (!(b & 1) || cds->RecordCount() == 0)
                return false;
            cds->SetRecNo(1 + int((b >> 1) % unsigned(cds->RecordCount())));
            return true;
        };
        Pkg_Wbn00738::RelFiscais = [this] {
            switch (entrada->byte() % 3) {
            case 1: throw zel::Exception("O menu fiscal falhou.");
            case 2: zel::Abort();
            default: break;
            }
        };
    }

    ~Estacao() {
        Pkg_Wbn00738::PcscBackend::SetDefault(nullptr);
        Pkg_Wbn00738::TecladoAlfaNumerico = Pkg_Wbn00738::TecladoAlfaNumericoPadrao;
        Pkg_Wbn00738::Pesquisa = Pkg_Wbn00738::PesquisaPadrao;
        Pkg_Wbn00738::RelFiscais = Pkg_Wbn00738::RelFiscaisPadrao;
    }

    void criaBanco() {
        const QString arquivo = raiz.filePath(QStringLiteral("zel.db"));
        QString cs = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(arquivo);
        {
            zel::TADOConnection c;
            c.ConnectionString = cs;
            c.Mode = zel::ConnectMode::ReadWrite;
            c.Open();
            zeldb::EsquemaZel::cria(c, true);
            for (const auto& cartao : zeldb::EsquemaZel::preencheDemo(c).cartoes)
                cartoes.push_back(cartao.cdCartaoMifare.toStdString());
        }
        if (cartoes.empty())
            falha("the demo restaurant has no cards");
        qputenv("ZEL_STRING_CONEXAO", cs.toUtf8());
    }

    // What the card answers to GET DATA, as the input chooses.
    void defineResposta(unsigned tipo) {
        std::string hex;
        switch (tipo % 5) {
        case 0: hex = cartoes[(tipo / 5) % cartoes.size()]; break; // a card of the database
        case 1: hex = "0499999999999999" "9000"; break;            // a card nobody knows
        case 2: break;                                              // no answer at all
        case 3: hex = std::string(600, 'A'); break;                 // 300 bytes
        case 4: hex = "6D00"; break;                                // command refused
        }
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        pcsc->SetAnswer([bytes](const std::string&) { return bytes; });
        std::string lido;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            lido.push_back("0123456789ABCDEF"[b >> 4]);
            lido.push_back("0123456789ABCDEF"[b & 0x0F]);
        }
        lidos.push_back(lido);
    }
};

Estacao& estacao() {
    if (!qApp) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nome[] = "fuzz_teclado";
        static char* argv[] = {nome, nullptr};
        // Kept for the process, as the module keeps the one it makes: Qt
        // cannot be torn down by static destructors (Qt SQL's go first).
        new QApplication(argc, argv);
    }
    static Estacao e;
    return e;
}

enum class Tipo { Digito, Corrige, Fecha, Cartao, Outro };

struct Evento {
    Tipo tipo = Tipo::Outro;
    char digito = 0;
    std::string nome;
};

struct Retrato {
    std::string display;
    TCamposTeclado campos;
    bool fechando = false;
};

Retrato retrato(const TfrmTecladoGenerico& d) { return {privado(d).display(), privado(d).campos(), privado(d).fechando()}; }

std::string semUltimo(std::string s) {
    if (!s.empty())
        s.pop_back();
    return s;
}

bool noLimite(std::size_t tamanho, int limite) { return limite >= 0 && tamanho >= std::size_t(limite); }

std::string descreve(const Evento& ev, const Retrato& a, const TfrmTecladoGenerico& d) {
    const auto& f = privado(d).campos();
    return "event " + ev.nome + "\ndisplay [" + a.display + "] -> [" + privado(d).display() + "]" +
           "\nhidden [" + a.campos.stValorOculto + "] -> [" + f.stValorOculto + "]" +
           "\ntelephone [" + a.campos.stTelefone + "] -> [" + f.stTelefone + "]" +
           "\nlimit " + std::to_string(f.inTamanho) + (f.boMascarado ? " masked" : "") +
           (f.boTelefone ? " telephone" : "");
}

void confere(const Evento& ev, const Retrato& a, const TfrmTecladoGenerico& d) {
    const auto& f = privado(d).campos();
    const std::string contexto = descreve(ev, a, d);
    if (privado(d).fechando() && !a.fechando)
        exige(ev.tipo == Tipo::Fecha || ev.tipo == Tipo::Cartao,
              "the dialog closes on something other than confirm, cancel or a card", contexto);
    exige(privado(d).fechando() || d.isVisible(), "the dialog was hidden while open", contexto);
    if (ev.tipo != Tipo::Cartao && privado(d).display() != a.display)
        exige(!boMifare, "a display changed by the operator still counts as read from a card",
              contexto);
    const bool mascarado = f.boMascarado;
    const bool telefone = !mascarado && f.boTelefone;
    if (ev.tipo == Tipo::Digito) {
        const char c = ev.digito;
        if (mascarado) {
            if (privado(d).display() != a.display)
                exige(privado(d).display() == a.display + '*' && f.stValorOculto == a.campos.stValorOculto + c,
                      "a masked digit shows one \"*\" more and goes into the hidden value", contexto);
            else
                exige(noLimite(a.display.size(), f.inTamanho) &&
                          f.stValorOculto == a.campos.stValorOculto,
                      "a masked digit was refused below the limit", contexto);
        } else if (telefone) {
            if (f.stTelefone != a.campos.stTelefone)
                exige(f.stTelefone == a.campos.stTelefone + c &&
                          privado(d).display() == formataTelefone(f.stTelefone),
                      "a telephone digit goes into stTelefone and the display is its formatting",
                      contexto);
            else
                exige(noLimite(a.campos.stTelefone.size(), f.inTamanho) && privado(d).display() == a.display,
                      "a telephone digit was refused below the limit, or changed the display",
                      contexto);
        } else {
            if (privado(d).display() != a.display)
                exige(privado(d).display() == a.display + c, "a digit goes onto the display", contexto);
            else
                exige(noLimite(a.display.size(), f.inTamanho), "a digit was refused below the limit",
                      contexto);
        }
    }
    if (ev.tipo == Tipo::Corrige) {
        if (mascarado)
            exige(privado(d).display() == semUltimo(a.display) &&
                      f.stValorOculto == semUltimo(a.campos.stValorOculto),
                  "masked backspace takes one character off the display and the hidden value",
                  contexto);
        else if (telefone)
            exige(f.stTelefone == semUltimo(a.campos.stTelefone) &&
                      privado(d).display() == formataTelefone(f.stTelefone),
                  "telephone backspace takes a digit off and the display is its formatting",
                  contexto);
        else
            exige(privado(d).display() == semUltimo(a.display), "backspace takes one character off", contexto);
    }
}

// What the loop ran after an event: card events only (inserted, active, the
// read's answer, removed, and those held for a window over the keypad).
void confereLaco(const Evento& ev, const Retrato& a, const TfrmTecladoGenerico& d,
                 const std::vector<std::string>& lidos) {
    if (privado(d).fechando() == a.fechando && privado(d).display() == a.display)
        return;
    Evento laco = ev;
    laco.nome = "the loop after " + ev.nome;
    const std::string contexto = descreve(laco, a, d);
    const bool deCartao = std::find(lidos.begin(), lidos.end(), privado(d).display()) != lidos.end();
    if (privado(d).fechando() && !a.fechando)
        exige(boMifare && deCartao,
              "the dialog closes from the loop other than on a card read, marked as one", contexto);
    if (privado(d).display() != a.display)
        exige((boMifare && deCartao) || (privado(d).display().empty() && !boMifare),
              "the loop changes the display other than to a card read or to nothing", contexto);
}

// A database call the event started runs on the data thread: the operator
// waits for its end (the list shown, the card looked up) before the next key.
void esperaConsulta(const TfrmTecladoGenerico& d) {
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (privado(d).consultando()) {
        if (std::chrono::steady_clock::now() > prazo)
            falha("a database call of the keypad did not end within 20 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void tecla(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& texto) {
    QKeyEvent press(QEvent::KeyPress, key, mods, texto);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
    QCoreApplication::sendEvent(w, &release);
}

Qt::KeyboardModifiers modificadores(unsigned b) {
    Qt::KeyboardModifiers m;
    if (b & 1) m |= Qt::ShiftModifier;
    if (b & 2) m |= Qt::AltModifier;
    if (b & 4) m |= Qt::ControlModifier;
    return m;
}

// A click where the button lies: what the operator hits is whatever is on
// top there (a shown button may cover another), and nothing when that is
// hidden or disabled.
Evento clica(TfrmTecladoGenerico& d, unsigned b) {
    dll::TBlendedBitBtn* const botoes[] = {
        d.sbt0, d.sbt1, d.sbt2, d.sbt3, d.sbt4, d.sbt5, d.sbt6, d.sbt7, d.sbt8,
        d.sbt9, d.sbtVirgula, d.sbtPonto, d.sbtCorrigir, d.sbtEnter, d.sbtSenha, d.sbtSair, d.spbPesqCons};
    dll::TBlendedBitBtn* alvo = botoes[b % std::size(botoes)];
    Evento ev;
    ev.nome = "click on " + alvo->objectName().toStdString();
    QWidget* w = d.childAt(alvo->mapTo(&d, alvo->rect().center()));
    while (w && w != &d && !qobject_cast<QAbstractButton*>(w))
        w = w->parentWidget();
    auto* botao = qobject_cast<dll::TBlendedBitBtn*>(w);
    if (!botao || !botao->isEnabled()) {
        ev.nome += " (nothing there)";
        return ev;
    }
    ev.nome += " hits " + botao->objectName().toStdString();
    for (int i = 0; i < 10; ++i)
        if (botao == botoes[i]) {
            ev.tipo = Tipo::Digito;
            ev.digito = char('0' + i);
        }
    if (botao == d.sbtCorrigir)
        ev.tipo = Tipo::Corrige;
    if (botao == d.sbtEnter || botao == d.sbtSair)
        ev.tipo = Tipo::Fecha;
    QTest::mouseClick(botao, Qt::LeftButton, {}, botao->rect().center());
    return ev;
}

// Lays a card on the reader or takes it away, and waits until the watcher
// has seen it and gone back to waiting: its event is then queued for the loop.
void mudaCartao(Estacao& e, bool coloca, unsigned tipo, bool& presente) {
    const bool vigiando = cartaoMifare && cartaoMifare->IsReaderOpen();
    const int antes = e.pcsc->Calls("GetStatusChange");
    if (coloca) {
        e.defineResposta(tipo);
        if (presente)
            e.pcsc->SwapCard(kLeitor);
        else
            e.pcsc->LayCard(kLeitor);
    } else {
        if (!presente)
            return;
        e.pcsc->RemoveCard(kLeitor);
    }
    presente = coloca;
    if (!vigiando)
        return;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(e.pcsc->Calls("GetStatusChange") > antes && e.pcsc->Waiting() > 0)) {
        if (std::chrono::steady_clock::now() > prazo)
            falha("the card reader's watcher did not see the card within 5 s");
        QThread::usleep(50);
    }
}

// Waits until an opened reader's watcher has looked at the reader once.
void esperaVigia(Estacao& e) {
    if (!(cartaoMifare && cartaoMifare->IsReaderOpen()))
        return;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (e.pcsc->Waiting() == 0) {
        if (std::chrono::steady_clock::now() > prazo)
            falha("the card reader's watcher did not start within 5 s");
        QThread::usleep(50);
    }
}

Evento proximo(Estacao& e, TfrmTecladoGenerico& d, bool& presente) {
    Entrada& in = *e.entrada;
    const unsigned op = in.byte();
    const unsigned b = in.byte();
    Evento ev;
    switch (op % 16) {
    case 0:
    case 1:
    case 2: {
        const char c = char('0' + b % 10);
        ev = {Tipo::Digito, c, std::string("key ") + c};
        tecla(&d, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
        break;
    }
    case 3: {
        const char c = char((b & 0x20 ? 'a' : 'A') + (b % 26));
        ev.nome = std::string("key ") + c;
        tecla(&d, Qt::Key_A + (b % 26), Qt::NoModifier, QString(QChar(c)));
        break;
    }
    case 4: {
        // Separators and whatever else a keyboard types, Windows-1252 high
        // bytes (Ç, ç, the euro sign) included.
        const char c = char(b < 0x20 ? ",.- \xC7\xE7/*\x80?+"[b % 12] : b);
        ev.nome = "character " + std::to_string(unsigned(static_cast<unsigned char>(c)));
        if (c >= '0' && c <= '9') {
            ev.tipo = Tipo::Digito;
            ev.digito = c;
        }
        const int key = c == ',' ? Qt::Key_Comma : c == '.' ? Qt::Key_Period : c == '-' ? Qt::Key_Minus
                      : c == ' ' ? Qt::Key_Space : Qt::Key_unknown;
        tecla(&d, key, Qt::NoModifier, zel::toQString(std::string(1, c)));
        break;
    }
    case 5:
        ev = {Tipo::Fecha, 0, "Enter"};
        tecla(&d, b & 8 ? Qt::Key_Enter : Qt::Key_Return, modificadores(b), QStringLiteral("\r"));
        break;
    case 6:
        ev = {Tipo::Fecha, 0, "Esc"};
        tecla(&d, Qt::Key_Escape, modificadores(b), QStringLiteral("\x1b"));
        break;
    case 7:
        ev = {Tipo::Corrige, 0, "Backspace"};
        tecla(&d, Qt::Key_Backspace, modificadores(b), QStringLiteral("\b"));
        break;
    case 8:
        ev.nome = "T with modifiers " + std::to_string(b % 8);
        tecla(&d, Qt::Key_T, modificadores(b % 8 | 2), QString());
        break;
    case 9:
        ev.nome = "Alt+C";
        tecla(&d, Qt::Key_C, Qt::AltModifier, QString());
        break;
    case 10:
        ev.nome = "F1";
        tecla(&d, Qt::Key_F1, modificadores(b), QString());
        break;
    case 11: {
        const int keys[] = {Qt::Key_F4, Qt::Key_Tab, Qt::Key_Delete, Qt::Key_F4};
        ev.nome = "other key " + std::to_string(b % 4);
        tecla(&d, keys[b % 4], b % 4 == 0 ? Qt::AltModifier : modificadores(b >> 2), QString());
        break;
    }
    case 12:
    case 13:
        ev = clica(d, b);
        break;
    case 14:
        ev = {Tipo::Cartao, 0, "card laid, answer " + std::to_string(b % 5)};
        mudaCartao(e, true, b, presente);
        break;
    case 15:
        ev = {Tipo::Cartao, 0, "card taken away"};
        mudaCartao(e, false, b, presente);
        break;
    }
    return ev;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Estacao& e = estacao();
    Entrada in(data, size);
    e.entrada = &in;
    e.mensagens.limpa();
    e.pcsc->RemoveCard(kLeitor);
    e.defineResposta(0);
    e.lidos.clear();

    const std::string cabecalho = kCabecalhos[in.byte() % std::size(kCabecalhos)];
    const std::string titulo = kTitulos[in.byte() % std::size(kTitulos)];
    const std::string msgVazio = kMsgVazio[in.byte() % std::size(kMsgVazio)];
    const int tamanho = int(static_cast<std::int8_t>(in.byte())) / 8; // -16 to 15
    const unsigned bandeiras = in.byte();
    const std::string info = kInfos[in.byte() % std::size(kInfos)];
    const std::string& pasta = e.pastas[in.byte() % e.pastas.size()];
    qputenv("ZEL_DIR_ESTACAO", QByteArray::fromStdString(pasta));
    const bool mascarado = bandeiras & 4;
    if (qEnvironmentVariableIsSet("ZEL_FUZZ_TRACE"))
        std::fprintf(stderr, "set-up: [%s] [%s] [%s] %d flags %u [%s] %s\n", cabecalho.c_str(),
                     titulo.c_str(), msgVazio.c_str(), tamanho, bandeiras, info.c_str(), pasta.c_str());

    bool rodou = false;
    bool fechouSozinho = false;
    bool presente = false;
    if (bandeiras & 16) { // a card already on the reader when the keypad opens
        e.defineResposta(in.byte());
        e.pcsc->LayCard(kLeitor);
        presente = true;
    }
    QTimer roteiro;
    roteiro.setSingleShot(true);
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        TfrmTecladoGenerico* d = frmTecladoGenerico;
        if (!d)
            return;
        rodou = true;
        esperaVigia(e);
        QCoreApplication::processEvents(); // a card already on the reader
        // ZEL_FUZZ_TRACE=1 tells what an input does, for one that fails.
        static const bool rastro = qEnvironmentVariableIsSet("ZEL_FUZZ_TRACE");
        for (int n = 0; n < 64 && !in.fim() && !privado(*d).fechando(); ++n) {
            const Retrato antes = retrato(*d);
            const Evento ev = proximo(e, *d, presente);
            // A card laid while the event's database call was pending is
            // held until the call ends and is read then, in this step.
            const bool consultou = privado(*d).consultando();
            esperaConsulta(*d);
            const bool cartaoRetido =
                consultou && boMifare &&
                std::find(e.lidos.begin(), e.lidos.end(), privado(*d).display()) != e.lidos.end();
            if (rastro)
                std::fprintf(stderr, "%s: [%s]%s\n", ev.nome.c_str(), privado(*d).display().c_str(),
                             privado(*d).fechando() ? " closing" : "");
            if (cartaoRetido)
                confereLaco(ev, antes, *d, e.lidos);
            else
                confere(ev, antes, *d);
            // What the event queued (a card's events above all) runs before the next.
            const Retrato depois = retrato(*d);
            QCoreApplication::processEvents();
            esperaConsulta(*d);
            if (rastro && (privado(*d).display() != depois.display || privado(*d).fechando() != depois.fechando))
                std::fprintf(stderr, "the loop: [%s]%s\n", privado(*d).display().c_str(),
                             privado(*d).fechando() ? " closing" : "");
            confereLaco(ev, depois, *d, e.lidos);
        }
        fechouSozinho = privado(*d).fechando();
        if (!fechouSozinho)
            d->done(QDialog::Rejected); // the operator walked away: end the loop
    });
    roteiro.start(0);

    std::string valor = "antes";
    const bool confirmado = TecladoNumerico(valor, cabecalho, titulo, msgVazio, tamanho,
                                            bandeiras & 1, bandeiras & 2, mascarado, info,
                                            bandeiras & 8);
    roteiro.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    e.entrada = nullptr;
    if (qEnvironmentVariableIsSet("ZEL_FUZZ_TRACE")) {
        std::fprintf(stderr, "result: %d [%s]\n", int(confirmado), valor.c_str());
        for (const auto& m : e.mensagens.mensagens())
            std::fprintf(stderr, "message %d: %s\n", int(m.tipo), m.texto.c_str());
    }

    exige(frmTecladoGenerico == nullptr, "the dialog outlives its call");
    // A card read runs on a thread of its own that frees its context itself
    // once its last call has returned: wait for every read started to end
    // (the in-memory reader never holds a call, so they all end soon).
    for (int i = 0; i < 500 && Pkg_Wbn00738::TPCSCConnector::ReadsRunning() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    exige(Pkg_Wbn00738::TPCSCConnector::ReadsRunning() == 0, "a card read never ends");
    exige(cartaoMifare == nullptr && e.pcsc->LiveContexts() == 0,
          "the card reader outlives its dialog");
    for (const auto& m : e.mensagens.mensagens())
        exige(m.tipo == dll::tmAviso || m.tipo == dll::tmErro, "a message of a kind the module never shows",
              m.texto);
    if (!rodou) {
        exige(!confirmado && valor == "antes", "a call whose set-up failed confirms or hands back a value");
        return 0;
    }
    // A dialog the script ended (no operator closes it so) may be left
    // confirmed by a telephone check that failed: only what the dialog
    // closed by itself is a result.
    if (fechouSozinho && confirmado) {
        const bool celular = cabecalho == "Telefone do Consumidor-quvo-";
        if (!mascarado && (celular || cabecalho == "Telefone do Consumidor")) {
            exige(falhaTelefone(valor, celular).empty() &&
                      valor.find_first_not_of("0123456789") == std::string::npos,
                  "a confirmed telephone fails the telephone checks", valor);
        }
    }
    return 0;
}
