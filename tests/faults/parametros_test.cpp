// The station's parameter file cut short at every byte, as a program that
// died while writing it leaves it: each cut takes the entry function's
// error path -- one message naming the file, the call unconfirmed, the
// caller's string untouched, no keypad shown -- and none crashes. The whole
// file opens the keypad.

#include "GravadorMensagens.h"

#include "client/Cli_Vmk00461.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string leArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void gravaArquivo(const std::string& caminho, std::string_view bytes) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

struct Chamada {
    bool confirmado = false;
    bool abriu = false;
    std::string valor = "antes";
};

// One call of the entry function; a keypad that opens is cancelled at once.
Chamada chama() {
    Chamada c;
    QTimer cancela;
    cancela.setSingleShot(true);
    QObject::connect(&cancela, &QTimer::timeout, [&c] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            c.abriu = true;
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    cancela.start(0);
    c.confirmado = Cli_Vmk00461::TecladoNumerico(c.valor, "Mesa", "Informe o n\xFAmero da mesa",
                                                 "Informe um valor", 10, false, false, false, "",
                                                 false);
    return c;
}

class ParametrosTruncados : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta_.isValid());
        qputenv("ZEL_DIR_ESTACAO", pasta_.path().toUtf8());
        destino_ = pasta_.path().toStdString() + "/PARAMETROSZEL.CDS";
    }
    void TearDown() override { qunsetenv("ZEL_DIR_ESTACAO"); }

    QTemporaryDir pasta_;
    std::string destino_;
    GravadorMensagens mensagens_;
};

TEST_P(ParametrosTruncados, every_cut_fails_the_call_with_one_message_naming_the_file) {
    const char* dados = std::getenv("ZEL_TESTS_DATA");
    ASSERT_NE(dados, nullptr) << "ZEL_TESTS_DATA is not set";
    const std::string inteiro = leArquivo(std::string(dados) + "/cds/" + GetParam());
    ASSERT_GT(inteiro.size(), 100u);

    for (std::size_t n = 0; n < inteiro.size(); ++n) {
        gravaArquivo(destino_, std::string_view(inteiro).substr(0, n));
        mensagens_.limpa();
        const Chamada c = chama();
        const auto& m = mensagens_.mensagens();
        const bool certo = !c.confirmado && !c.abriu && c.valor == "antes" && m.size() == 1 &&
                           m[0].tipo == dll::tmErro &&
                           m[0].texto.find(destino_) != std::string::npos &&
                           Cli_Vmk00461::frmTecladoGenerico == nullptr;
        // One line per wrong cut, not one per check.
        if (!certo) {
            ADD_FAILURE() << "cut at byte " << n << " of " << inteiro.size()
                          << ": confirmed=" << c.confirmado << " opened=" << c.abriu
                          << " value=\"" << c.valor << "\" messages=" << m.size()
                          << (m.empty() ? std::string() : ", first: " + m[0].texto);
        }
    }

    gravaArquivo(destino_, inteiro);
    mensagens_.limpa();
    const Chamada c = chama();
    EXPECT_TRUE(c.abriu);
    EXPECT_FALSE(c.confirmado);
    EXPECT_EQ(c.valor, "0") << "a cancel hands back \"0\"";
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

INSTANTIATE_TEST_SUITE_P(encodings, ParametrosTruncados,
                         ::testing::Values("PARAMETROSZEL.CDS", "PARAMETROSZEL.xml"),
                         [](const auto& info) {
                             return std::string(info.param).ends_with(".xml") ? "xml" : "binary";
                         });

} // namespace
