// The demo host end to end: the program loads the module, the keypad reads
// the station's parameter file and database, a virtual card lies on vpcd's
// reader of the real pcscd, and the result comes back on standard output.

#include "Estacao.h"

#include "cartao/CartaoVirtual.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using zel::teste::CartaoVirtual;
using namespace std::chrono_literals;

namespace {

struct Saida {
    // Stays -1 until roda stores the exit code: 0 for a confirmed call, 1 for one cancelled or
    // failed.
    int status = -1;
    std::string out;
    std::string err;
};

class Teclado : public ::testing::Test {
protected:
    void SetUp() override {
        exigePcscd();
        // Each test gets a folder of its own, so one that overwrites the parameter file leaves the
        // next test's station intact.
        estacao_ = std::make_unique<Estacao>(std::map<std::string, std::string>{
            {"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"}});
    }
    // A test's virtual card is a local of its body and is already gone here; the pause lets the
    // daemon notice the empty reader before the next test lays a card.
    void TearDown() override { std::this_thread::sleep_for(1000ms); } // pcscd's presence poll

    // Runs teclado on the comanda prompt; `mostrado` runs once it says the
    // keypad is shown (its screenshot is saved then).
    Saida roda(QStringList args, const std::function<void()>& mostrado = {},
               const QProcessEnvironment& extra = {}) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEL_DIR_ESTACAO", QString::fromStdString(estacao_->pasta()));
        // An inherited connection string would lead the program away from the station's own
        // database. It is removed before the extra variables are copied in, so that a test can
        // still set its own.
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
        Saida s;
        if (mostrado) {
            // At most about 10 s, 200 turns of 50 ms. The wait watches standard output, the
            // default read channel, while the awaited text comes on standard error; each turn
            // therefore collects that separately, and appending to s.err finds the marker even
            // when it arrives in two pieces.
            for (int i = 0; i < 200 && s.err.find("screenshot:") == std::string::npos; ++i) {
                p.waitForReadyRead(50);
                s.err += p.readAllStandardError().toStdString();
            }
            EXPECT_NE(s.err.find("screenshot:"), std::string::npos) << s.err;
            mostrado();
        }
        EXPECT_TRUE(p.waitForFinished(30000));
        s.status = p.exitCode();
        s.out = p.readAllStandardOutput().toStdString();
        // Appended, since the loop above may already have taken the first part of standard error.
        s.err += p.readAllStandardError().toStdString();
        return s;
    }

    std::unique_ptr<Estacao> estacao_;
};

} // namespace

TEST_F(Teclado, card_on_the_open_comanda_prompt_returns_its_comanda) {
    CartaoVirtual cartao(CartaoVirtual::ComUid("04A1B2C3D4E5F6"));
    const Saida s = roda({}, [&] { cartao.Coloca(); });
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=7\nmifare=1\n");
}

TEST_F(Teclado, unknown_card_confirms_the_empty_text) {
    CartaoVirtual cartao(CartaoVirtual::ComUid("0412345678"));
    const Saida s = roda({}, [&] { cartao.Coloca(); });
    EXPECT_EQ(s.status, 0) << s.err;
    // A card without a row still counts as a confirmation: status 0 and an empty value, with
    // mifare=1 setting it apart from typed entry.
    EXPECT_EQ(s.out, "confirmado=1\nvalor=\nmifare=1\n");
}

TEST_F(Teclado, card_laid_before_the_keypad_opens_is_read) {
    CartaoVirtual cartao(CartaoVirtual::ComUid("DEADBEEF"));
    cartao.Coloca();
    // Waiting before the program starts keeps this case distinct from a card laid on an open
    // keypad.
    ASSERT_TRUE(cartao.EsperaLeitor(5s));
    const Saida s = roda({});
    EXPECT_EQ(s.out, "confirmado=1\nvalor=20\nmifare=1\n") << s.err;
}

TEST_F(Teclado, unreachable_database_shows_its_error_and_a_typed_comanda_is_returned) {
    CartaoVirtual cartao(CartaoVirtual::ComUid("04A1B2C3D4E5F6"));
    QProcessEnvironment env;
    env.insert("ZEL_STRING_CONEXAO",
               QString::fromStdString("Provider=SQLite;Data Source=" + estacao_->pasta() + "/fora.db"));
    // The wait gives the card lookup time to fail and show its message; the first ENTER closes
    // that message, and only then does 45 reach the keypad. Without the wait the keys could arrive
    // before the error.
    const Saida s = roda({"--teclas", "{WAIT:2500}{ENTER}45{ENTER}"}, [&] { cartao.Coloca(); }, env);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "confirmado=1\nvalor=45\nmifare=0\n");
    EXPECT_NE(s.err.find("mensagem: "), std::string::npos);
    EXPECT_NE(s.err.find("fora.db"), std::string::npos) << s.err;
}

TEST_F(Teclado, without_a_daemon_typing_still_works) {
    QProcessEnvironment env;
    // Points the PC/SC client library at a socket that does not exist, so only this process finds
    // no daemon while the shared one keeps running.
    env.insert("PCSCLITE_CSOCK_NAME", QString::fromStdString(estacao_->pasta() + "/nenhum.comm"));
    // With a length of 4 the fifth digit is ignored: 12345 comes back as 1234.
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
        // Replaces the good file from SetUp with XML that ends inside METADATA.
        std::ofstream f(estacao_->pasta() + "/PARAMETROSZEL.CDS", std::ios::binary | std::ios::trunc);
        f << "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>";
    }
    // The keys go to the message box, the only window shown.
    const Saida s = roda({"--teclas", "{ENTER}"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out.rfind("confirmado=0\n", 0), 0u) << s.out;
    std::size_t n = 0;
    // Counts the messages: the ++p steps past the match just found, or find would return the same
    // position forever.
    for (std::size_t p = 0; (p = s.err.find("mensagem: ", p)) != std::string::npos; ++p)
        ++n;
    EXPECT_EQ(n, 1u) << s.err;
}
