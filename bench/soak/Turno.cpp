// A shift compressed: one host process making keypad calls one after the
// other, as a station does all day, mixing typed values, card reads on the
// in-memory reader (a card that answers, one that went mute, one swapped
// within the reader's poll), pick-list opens and database failures with the
// data module made anew afterwards. Every 1,000 calls it prints
//   calls=N threads=N fds=N rss_kb=N heap_kb=N
// (heap in use as mallinfo2 counts it), and at the end the growth per 1,000
// calls after the first 1,000, against the aims: no thread and no
// descriptor more, heap in use within 1 MB.

#include "Turno.h"

#include "FakePcsc.h"
#include "ParametrosTeste.h"

#include "apps/zeldb/EsquemaZel.h"
#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico.h"
#include "host/dll/Mensagem.h"
#include "host/wbn/PcscBackend.h"
#include "host/wbn/TPCSCConnector.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kLeitor = "Leitor da Estacao 00 00";

enum class Tipo { Digitado, Comanda, Cartao, Trocado, Mudo, Lista, BancoFora };

const char* nome(Tipo t) {
    switch (t) {
    case Tipo::Digitado: return "typed";
    case Tipo::Comanda: return "typed comanda";
    case Tipo::Cartao: return "card";
    case Tipo::Trocado: return "swapped card";
    case Tipo::Mudo: return "mute card";
    case Tipo::Lista: return "pick list";
    case Tipo::BancoFora: return "database down";
    }
    return "?";
}

// The mix of a shift: mostly typed, a card read every few calls, now and
// then the pick list or the database gone. A mute card costs the reader's
// whole time-out, so it comes rarely.
Tipo tipoDa(long chamada) {
    if (chamada % 500 == 250)
        return Tipo::Mudo;
    switch (chamada % 20) {
    case 2: case 7: case 12: return Tipo::Cartao;
    case 17: return Tipo::Trocado;
    case 5: case 15: return Tipo::Lista;
    case 9: return Tipo::BancoFora;
    case 1: case 3: case 11: case 13: return Tipo::Comanda;
    default: return Tipo::Digitado;
    }
}

long contaEntradas(const char* pasta) {
    long n = 0;
    if (DIR* d = ::opendir(pasta)) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind("VmRSS:", 0) == 0)
            return std::atol(linha.c_str() + 6);
    return -1;
}

struct Figura {
    long chamadas, threads, fds, rss, heap;
};

// Read after every read thread has ended: a thread that just let go of its
// reader is still on its way out for a moment.
Figura mede(long chamadas) {
    QElapsedTimer relogio;
    relogio.start();
    while (Pkg_Wbn00738::TPCSCConnector::ReadsRunning() != 0 && relogio.elapsed() < 10000)
        QThread::msleep(5);
    QThread::msleep(20);
    QCoreApplication::processEvents();
    const struct mallinfo2 m = mallinfo2();
    return {chamadas, contaEntradas("/proc/self/task"), contaEntradas("/proc/self/fd"), rssKb(),
            static_cast<long>(m.uordblks / 1024)};
}

class Turno {
public:
    Turno() {
        if (!raiz_.isValid())
            throw std::runtime_error("cannot make the station folder");
        const std::string pasta = raiz_.path().toStdString();
        gravaParametrosTeste(pasta + "/PARAMETROSZEL.CDS",
                             {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"IDTIPOPROX", "7"}});
        banco_ = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(raiz_.filePath("zel.db"));
        {
            zel::TADOConnection c;
            c.ConnectionString = banco_;
            c.Mode = zel::ConnectMode::ReadWrite;
            c.Open();
            zeldb::EsquemaZel::cria(c, true);
            for (const auto& cartao : zeldb::EsquemaZel::preencheDemo(c).cartoes)
                cartoes_.push_back(cartao.cdCartaoMifare.toStdString());
        }
        if (cartoes_.empty())
            throw std::runtime_error("the demo restaurant has no cards");
        qputenv("ZEL_DIR_ESTACAO", raiz_.path().toUtf8());
        qputenv("ZEL_STRING_CONEXAO", banco_.toUtf8());
        pcsc_->SetReaders({kLeitor});
        Pkg_Wbn00738::PcscBackend::SetDefault(pcsc_);
        anterior_ = dll::DefineApresentadorMensagem([this](const dll::MensagemInfo& m) {
            ++mensagens_;
            ultima_ = m.texto;
        });
        conduz_.setInterval(2);
        QObject::connect(&conduz_, &QTimer::timeout, [this] { conduz(); });
    }

    ~Turno() {
        dll::DefineApresentadorMensagem(anterior_);
        Pkg_Wbn00738::PcscBackend::SetDefault(nullptr);
    }

    // One call as its type scripts it; false, with why, when it did not end so.
    bool chama(long n, std::string& porque) {
        tipo_ = tipoDa(n);
        passo_ = 0;
        listaVista_ = false;
        pendente_ = false;
        mensagensAntes_ = mensagens_;
        const std::string cartao = cartoes_[static_cast<std::size_t>(n) % cartoes_.size()];
        std::string bytes;
        for (std::size_t i = 0; i + 1 < cartao.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(cartao.substr(i, 2), nullptr, 16)));
        pcsc_->SetAnswer([bytes](const std::string&) { return bytes; });
        if (tipo_ == Tipo::Trocado)
            pcsc_->LayCard(kLeitor); // the card before, already on the reader
        if (tipo_ == Tipo::BancoFora) {
            // The server gone: the data module is made anew on a dead address.
            qputenv("ZEL_STRING_CONEXAO", "Provider=SQLite;Data Source=\"/nonexistent/zel.db\"");
            reiniciaBanco();
        }
        const bool comanda = tipo_ != Tipo::Digitado;
        relogio_.start();
        conduz_.start();
        std::string valor;
        const bool confirmado = Cli_Vmk00461::TecladoNumerico(
            valor, "Comanda", comanda ? "Informe a comanda" : "Informe o n\xFAmero da mesa",
            "Informe um valor", 10, false, false, false, "", false);
        conduz_.stop();
        pcsc_->HoldTransmit(false);
        pcsc_->RemoveCard(kLeitor);
        if (tipo_ == Tipo::BancoFora) {
            // The server back: the next call connects again.
            qputenv("ZEL_STRING_CONEXAO", banco_.toUtf8());
            reiniciaBanco();
        }
        const int novas = mensagens_ - mensagensAntes_;
        const bool lido = Cli_Vmk00461::boMifare;
        switch (tipo_) {
        case Tipo::Digitado:
        case Tipo::Comanda:
            if (confirmado && valor == "12" && !lido && novas == 0)
                return true;
            break;
        case Tipo::Cartao:
        case Tipo::Trocado:
            // A card of no open comanda confirms the empty text.
            if (confirmado && lido && novas == 0)
                return true;
            break;
        case Tipo::Mudo:
        case Tipo::BancoFora:
            if (!confirmado && !lido && novas == 1)
                return true;
            break;
        case Tipo::Lista:
            if (!confirmado && !lido && novas == 0 && listaVista_)
                return true;
            break;
        }
        porque = std::string(nome(tipo_)) + ": confirmed=" + std::to_string(confirmado) + " value=[" +
                 valor + "] card=" + std::to_string(lido) + " messages=" + std::to_string(novas) +
                 (novas ? " last=[" + ultima_ + "]" : "");
        return false;
    }

private:
    static void reiniciaBanco() {
        delete Srv_Vmk00461::rdmTecladoGenerico;
        Srv_Vmk00461::rdmTecladoGenerico = nullptr;
    }

    // A key pressed from a timer of its own: one that opens a window runs
    // that window's loop inside it, and the operator's timer must go on.
    void tecla(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        pendente_ = true;
        QTimer::singleShot(0, w, [this, alvo = QPointer<QWidget>(w), k, m] {
            pendente_ = false;
            if (alvo && alvo->isVisible())
                QTest::keyClick(alvo, k, m);
        });
    }

    // The operator, every 2 ms while the keypad is up.
    void conduz() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || pendente_)
            return;
        if (w != static_cast<QWidget*>(Cli_Vmk00461::frmTecladoGenerico)) {
            // The pick list (or anything else over the keypad): closed.
            listaVista_ = true;
            tecla(w, Qt::Key_Escape);
            return;
        }
        // A call that hangs is ended by the operator walking away.
        if (relogio_.elapsed() > 15000) {
            tecla(w, Qt::Key_Escape);
            return;
        }
        const bool mensagem = mensagens_ > mensagensAntes_;
        switch (tipo_) {
        case Tipo::Digitado:
        case Tipo::Comanda:
            if (passo_++ == 0) {
                QTest::keyClicks(w, "12");
                tecla(w, Qt::Key_Return);
            }
            break;
        case Tipo::Cartao:
        case Tipo::BancoFora:
            if (passo_++ == 0)
                pcsc_->LayCard(kLeitor);
            else if (mensagem)
                tecla(w, Qt::Key_Escape);
            break;
        case Tipo::Trocado:
            // The card before lifted and this one laid between two looks of
            // the reader, as the keypad opens.
            if (passo_++ == 0)
                pcsc_->SwapCard(kLeitor);
            break;
        case Tipo::Mudo:
            if (passo_++ == 0) {
                pcsc_->HoldTransmit(true);
                pcsc_->LayCard(kLeitor);
            } else if (mensagem) {
                tecla(w, Qt::Key_Escape);
            }
            break;
        case Tipo::Lista:
            if (passo_ == 0) {
                tecla(w, Qt::Key_C, Qt::AltModifier);
                passo_ = 1;
            } else if (listaVista_) {
                // Back from the list: the operator gives up on the prompt.
                tecla(w, Qt::Key_Escape);
            }
            break;
        }
    }

    QTemporaryDir raiz_;
    QString banco_;
    std::vector<std::string> cartoes_;
    std::shared_ptr<zel::test::FakePcsc> pcsc_ = std::make_shared<zel::test::FakePcsc>();
    dll::ApresentadorMensagem anterior_;
    int mensagens_ = 0;
    int mensagensAntes_ = 0;
    std::string ultima_;
    QTimer conduz_;
    QElapsedTimer relogio_;
    Tipo tipo_ = Tipo::Digitado;
    int passo_ = 0;
    bool listaVista_ = false;
    bool pendente_ = false; // a key is on its way
};

void imprime(const Figura& f) {
    std::printf("calls=%ld threads=%ld fds=%ld rss_kb=%ld heap_kb=%ld\n", f.chamadas, f.threads, f.fds,
                f.rss, f.heap);
    std::fflush(stdout);
}

} // namespace

int rodaTurno(long total, bool estrito) {
    int falhas = 0;
    std::vector<Figura> figuras;
    {
        Turno turno;
        figuras.push_back(mede(0));
        imprime(figuras.back());
        for (long n = 1; n <= total; ++n) {
            std::string porque;
            if (!turno.chama(n, porque) && ++falhas <= 20)
                std::fprintf(stderr, "soak: call %ld did not end as scripted: %s\n", n, porque.c_str());
            if (n % 1000 == 0 || n == total) {
                figuras.push_back(mede(n));
                imprime(figuras.back());
            }
        }
    }
    std::printf("soak: %ld calls, %d not as scripted\n", total, falhas);
    int acima = 0;
    // From the first 1,000 calls on: what a shift adds.
    const Figura* inicio = nullptr;
    for (const Figura& f : figuras)
        if (f.chamadas == 1000)
            inicio = &f;
    if (inicio && figuras.back().chamadas > inicio->chamadas) {
        const Figura& fim = figuras.back();
        const double mil = double(fim.chamadas - inicio->chamadas) / 1000.0;
        std::printf("growth per 1000 calls after the first 1000: threads=%.2f fds=%.2f rss_kb=%.1f "
                    "heap_kb=%.1f\n",
                    (fim.threads - inicio->threads) / mil, (fim.fds - inicio->fds) / mil,
                    (fim.rss - inicio->rss) / mil, (fim.heap - inicio->heap) / mil);
        std::printf("growth after the first 1000 calls: threads=%ld fds=%ld rss_kb=%ld heap_kb=%ld "
                    "(aims: threads 0, fds 0, heap within 1024)\n",
                    fim.threads - inicio->threads, fim.fds - inicio->fds, fim.rss - inicio->rss,
                    fim.heap - inicio->heap);
        acima = (fim.threads > inicio->threads) + (fim.fds > inicio->fds) +
                (fim.heap - inicio->heap > 1024);
        std::printf("soak aims: %s\n", acima ? "over" : "held");
    }
    std::fflush(stdout);
    return falhas ? 1 : (estrito && acima) ? 1 : 0;
}
