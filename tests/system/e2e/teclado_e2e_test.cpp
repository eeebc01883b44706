// The demo host end to end: the program loads the module, the keypad reads
// the station's parameter file and database, a virtual card lies on vpcd's
// reader of the real pcscd, and the result comes back on standard output.

#include "Estacao.h"

#include "card/VirtualCard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

struct Saida {
    int status = -1;
    std::string out;
    std::string err;
};

class Teclado : public ::testing::Test {
protected:
    void SetUp() override {
        exigePcscd();
        estacao_ = std::make_unique<Estacao>(std::map<std::string, std::string>{
            {"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"}});
    }
    // The next test's card is then taken for a new one.
    void TearDown() override { EXPECT_TRUE(esperaLeitorVazio()); }

    // Runs teclado on the comanda prompt; `mostrado` runs once it says the
    // keypad is shown (its screenshot is saved then).
    Saida roda(QStringList args, const std::function<void()>& mostrado = {},
               const QProcessEnvironment& extra = {}) {
        QProcess p;
        atual_ = &p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEL_DIR_ESTACAO", QString::fromStdString(estacao_->pasta()));
        env.remove("ZEL_STRING_CONEXAO");
        for (const auto& k : extra.keys())
            env.insert(k, extra.value(k));
        p.setProcessEnvironment(env);
        args = QStringList{"--modulo", qEnvironmentVariable("ZEL_MODULO"), "--cabecalho",
                           "Comanda", "--titulo", "Informe a comanda", "--msg-vazio",
                           "Informe a comanda.", "--tempo", "20", "--screenshot",
                           QString::fromStdString(estacao_->pasta() + "/tela.png")} +
               args;
        p.start(qEnvironmentVariable("ZEL_TECLADO"), args);
        EXPECT_TRUE(p.waitForStarted(5000));
        err_.clear();
        Saida s;
        if (mostrado) {
            EXPECT_TRUE(esperaNoErr("screenshot:", 10000)) << err_;
            mostrado();
        }
        EXPECT_TRUE(p.waitForFinished(30000));
        s.status = p.exitCode();
        s.out = p.readAllStandardOutput().toStdString();
        s.err = err_ + p.readAllStandardError().toStdString();
        atual_ = nullptr;
        return s;
    }

    // While roda's `mostrado` runs: waits until teclado has written `texto`
    // on standard error.
    bool esperaNoErr(const std::string& texto, int ms) {
        QElapsedTimer relogio;
        relogio.start();
        while (err_.find(texto) == std::string::npos && relogio.elapsed() < ms) {
            atual_->waitForReadyRead(50);
            err_ += atual_->readAllStandardError().toStdString();
        }
        return err_.find(texto) != std::string::npos;
    }

    static int conta(const std::string& texto, const std::string& parte) {
        int n = 0;
        for (std::size_t p = 0; (p = texto.find(parte, p)) != std::string::npos; ++p)
            ++n;
        return n;
    }

    std::unique_ptr<Estacao> estacao_;
    QProcess* atual_ = nullptr;
    std::string err_;
};

} // namespace

TEST_F(Teclado, card_on_the_open_comanda_prompt_returns_its_comanda) {
    VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    const Saida s = roda({}, [&] { cartao.Lay(); });
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=7\nmifare=1\n");
}

TEST_F(Teclado, unknown_card_confirms_the_empty_text) {
    VirtualCard cartao(VirtualCard::WithUid("0412345678"));
    const Saida s = roda({}, [&] { cartao.Lay(); });
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=\nmifare=1\n");
}

TEST_F(Teclado, card_laid_before_the_keypad_opens_is_read) {
    VirtualCard cartao(VirtualCard::WithUid("DEADBEEF"));
    cartao.Lay();
    ASSERT_TRUE(cartao.WaitForReader(5s));
    const Saida s = roda({});
    EXPECT_EQ(s.out, "confirmado=1\nvalor=20\nmifare=1\n") << s.err;
}

TEST_F(Teclado, unreachable_database_shows_its_error_and_a_typed_comanda_is_returned) {
    VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    QProcessEnvironment env;
    env.insert("ZEL_STRING_CONEXAO",
               QString::fromStdString("Provider=SQLite;Data Source=" + estacao_->pasta() + "/fora.db"));
    const Saida s = roda({"--teclas", "{WAIT:2500}{ENTER}45{ENTER}"}, [&] { cartao.Lay(); }, env);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=45\nmifare=0\n");
    EXPECT_NE(s.err.find("mensagem: "), std::string::npos);
    EXPECT_NE(s.err.find("fora.db"), std::string::npos) << s.err;
}

VirtualCard::Options muda(const char* uid) {
    auto opcoes = VirtualCard::WithUid(uid);
    opcoes.answer = VirtualCard::Answer::Mute;
    return opcoes;
}

// The card takes GET DATA and never answers: the keypad types and confirms
// meanwhile, and the call returns at once without waiting for the reader.
TEST_F(Teclado, card_that_never_answers_leaves_the_keypad_typing_and_closing_at_once) {
    const struct {
        const char* teclas;
        int status;
        const char* saida;
    } casos[] = {
        {"{WAIT:1500}15{ENTER}", 0, "confirmado=1\nvalor=15\nmifare=0\n"},
        {"{WAIT:1500}{ESC}", 1, "confirmado=0\nvalor=0\nmifare=0\n"},
    };
    for (const auto& caso : casos) {
        VirtualCard cartao(muda("04A1B2C3D4E5F6"));
        QElapsedTimer relogio;
        const Saida s = roda({"--teclas", caso.teclas}, [&] {
            cartao.Lay();
            relogio.start();
        });
        EXPECT_EQ(s.status, caso.status) << caso.teclas << "\n" << s.err;
        EXPECT_EQ(s.out, caso.saida) << caso.teclas;
        EXPECT_EQ(cartao.Commands().size(), 1u) << "the card got GET DATA";
        // Keys from 1.5 s on; before the reader's 3 s, and no message.
        EXPECT_LT(relogio.elapsed(), 2900) << caso.teclas;
        EXPECT_EQ(conta(s.err, "mensagem: "), 0) << s.err;
        cartao.Remove();
        ASSERT_TRUE(esperaLeitorVazio());
    }
}

TEST_F(Teclado, card_that_never_answers_gets_one_message_that_a_card_laid_again_closes) {
    VirtualCard muda1(muda("04A1B2C3D4E5F6"));
    VirtualCard boa(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    const Saida s = roda({}, [&] {
        muda1.Lay();
        ASSERT_TRUE(esperaNoErr("mensagem: ", 6000)) << err_;
        // Lifted and laid again, as the message asks (a good card now).
        muda1.Remove();
        ASSERT_TRUE(esperaLeitorVazio());
        boa.Lay();
    });
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=7\nmifare=1\n");
    EXPECT_EQ(conta(s.err, "mensagem: "), 1) << s.err;
    EXPECT_NE(s.err.find("mensagem: O cart\xC3\xA3o n\xC3\xA3o respondeu. Aproxime o cart\xC3\xA3o do "
                         "leitor novamente."),
              std::string::npos)
        << s.err;
}

// A card lifted and another laid within pcscd's poll time is taken for the
// one before, still powered: the next prompt's read fails once and is tried
// again after the reader has looked and the new card was reset.
TEST_F(Teclado, card_swapped_within_the_poll_time_is_read_on_its_first_lay) {
    VirtualCard primeira(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    VirtualCard segunda(VirtualCard::WithUid("DEADBEEF"));
    Saida s = roda({}, [&] { primeira.Lay(); });
    ASSERT_EQ(s.out, "confirmado=1\nvalor=7\nmifare=1\n") << s.err;
    primeira.SwapFor(segunda);
    s = roda({});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=20\nmifare=1\n") << s.err;
    EXPECT_EQ(conta(s.err, "mensagem: "), 0) << s.err;
    // Whether pcscd looked between the two cards is up to its poll and the
    // machine's load: at most it took the new card for the old one once,
    // which refused the command, and the reset brought it to answer.
    EXPECT_EQ(segunda.Commands().size() - segunda.Refusals(), 1u) << "answered once";
    EXPECT_LE(segunda.Refusals(), 1);
}

// A card laid while another window is modal over the keypad waits for that
// window to close, then confirms its comanda as from the bare keypad: the
// value and the flag agree whatever the window did.
TEST_F(Teclado, card_laid_under_an_open_window_is_read_once_it_closes) {
    const struct {
        const char* janela;
        const char* teclas; // opens the window, waits with the card laid, closes it
        const char* mensagem; // the window's message, if it is one
    } casos[] = {
        {"the list, left with Esc", "{ALT+C}{WAIT:2500}{ESC}", nullptr},
        {"the list, a comanda picked", "{ALT+C}{WAIT:2500}{ENTER}", nullptr},
        {"a message box", "{ENTER}{WAIT:2500}{ENTER}", "mensagem: Informe a comanda."},
        {"the fiscal menu", "{F1}{WAIT:2500}{ENTER}", "mensagem: Nenhum menu fiscal"},
    };
    for (const auto& caso : casos) {
        estacao_ = std::make_unique<Estacao>(std::map<std::string, std::string>{
            {"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"},
            {"UTILIZAIMPFIS", "true"}});
        VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6"));
        const Saida s = roda({"--teclas", caso.teclas}, [&] {
            // The window is up by then (the script starts 40 ms after the keypad).
            std::this_thread::sleep_for(500ms);
            cartao.Lay();
        });
        EXPECT_EQ(s.status, 0) << caso.janela << "\n" << s.err;
        EXPECT_EQ(s.out, "confirmado=1\nvalor=7\nmifare=1\n") << caso.janela << "\n" << s.err;
        EXPECT_EQ(conta(s.err, "mensagem: "), caso.mensagem ? 1 : 0) << caso.janela << "\n" << s.err;
        if (caso.mensagem) {
            EXPECT_NE(s.err.find(caso.mensagem), std::string::npos) << s.err;
        }
        cartao.Remove();
        ASSERT_TRUE(esperaLeitorVazio());
    }
}

TEST_F(Teclado, without_a_daemon_typing_still_works) {
    QProcessEnvironment env;
    env.insert("PCSCLITE_CSOCK_NAME", QString::fromStdString(estacao_->pasta() + "/nenhum.comm"));
    const Saida s = roda({"--tamanho", "4", "--teclas", "12345{ENTER}"}, {}, env);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=1234\nmifare=0\n");
}

TEST_F(Teclado, escape_cancels) {
    const Saida s = roda({"--teclas", "{ESC}"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "confirmado=0\nvalor=0\nmifare=0\n");
}

TEST_F(Teclado, broken_parameter_file_gives_one_message_and_no_confirmation) {
    {
        std::ofstream f(estacao_->pasta() + "/PARAMETROSZEL.CDS", std::ios::binary | std::ios::trunc);
        f << "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>";
    }
    // The keys go to the message box, the only window shown.
    const Saida s = roda({"--teclas", "{ENTER}"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out.rfind("confirmado=0\n", 0), 0u) << s.out;
    std::size_t n = 0;
    for (std::size_t p = 0; (p = s.err.find("mensagem: ", p)) != std::string::npos; ++p)
        ++n;
    EXPECT_EQ(n, 1u) << s.err;
}
