// The station's parameter file cut short at every byte, as a program that
// died while writing it leaves it: each cut takes the entry function's
// error path -- one message naming the file, the call unconfirmed, the
// caller's string untouched, no keypad shown -- and none crashes. The whole
// file opens the keypad. A whole file with a field missing or of the wrong
// kind says which file and which field the same way.

#include "GravadorMensagens.h"
#include "ParametrosTeste.h"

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

// What the operator reads first: the parameter file, and then its path.
const std::string kArquivo = "Arquivo de par\xE2metros ";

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

class PastaEstacao : public ::testing::Test {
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

class ParametrosTruncados : public PastaEstacao, public ::testing::WithParamInterface<const char*> {};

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
                           m[0].texto.rfind(kArquivo + destino_, 0) == 0 &&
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

struct Campo {
    const char* nome;
    std::map<std::string, std::string> dados; // as gravaParametrosTeste takes them
    const char* campo;                        // the field the message must name
};

void PrintTo(const Campo& c, std::ostream* os) { *os << c.nome; }

class ParametrosErrados : public PastaEstacao, public ::testing::WithParamInterface<Campo> {};

TEST_P(ParametrosErrados, field_missing_or_of_the_wrong_kind_names_the_file_and_the_field) {
    const Campo& caso = GetParam();
    gravaParametrosTeste(destino_, caso.dados);
    const Chamada c = chama();
    EXPECT_FALSE(c.abriu);
    EXPECT_FALSE(c.confirmado);
    EXPECT_EQ(c.valor, "antes");
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    const std::string& texto = mensagens_.mensagens()[0].texto;
    EXPECT_EQ(texto.rfind(kArquivo + destino_, 0), 0u) << texto;
    EXPECT_NE(texto.find(caso.campo), std::string::npos) << texto;
}

INSTANTIATE_TEST_SUITE_P(
    campos, ParametrosErrados,
    ::testing::Values(Campo{"colour_missing", {{"-INCOR3", ""}}, "INCOR3"},
                      Campo{"branch_missing", {{"-CDFILIAL", ""}}, "CDFILIAL"},
                      Campo{"colour_as_text", {{"INCOR1:string", "azul"}}, "INCOR1"},
                      Campo{"flag_as_text", {{"UTILIZAIMPFIS:string", "sim"}}, "UTILIZAIMPFIS"}),
    [](const auto& info) { return std::string(info.param.nome); });

INSTANTIATE_TEST_SUITE_P(encodings, ParametrosTruncados,
                         ::testing::Values("PARAMETROSZEL.CDS", "PARAMETROSZEL.xml"),
                         [](const auto& info) {
                             return std::string(info.param).ends_with(".xml") ? "xml" : "binary";
                         });

} // namespace
