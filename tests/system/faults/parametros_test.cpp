// The station's parameter file cut short at every byte, as a program that
// died while writing it leaves it: each cut takes the entry function's
// error path -- one message naming the file, the call unconfirmed, the
// caller's string untouched, no keypad shown -- and none crashes. The whole
// file opens the keypad. A whole file with a field missing or of the wrong
// kind says which file and which field the same way.

#include "GravadorMensagens.h"
#include "ParametrosTeste.h"

#include "client/Cli_Vmk00461.h"
#include "platform/core/Win1252.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

class StationFolder : public ::testing::Test {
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

class ParametrosTruncados : public StationFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParametrosTruncados, every_cut_fails_the_call_with_one_message_naming_the_file) {
    const char* dados = std::getenv("ZEL_TEST_DATA");
    ASSERT_NE(dados, nullptr) << "ZEL_TEST_DATA is not set";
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

class ParametrosErrados : public StationFolder, public ::testing::WithParamInterface<Campo> {};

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

namespace {

// The parameter file as a station may really have it: something else than
// a regular file, a link that loops, far more than a station's 2 KB. Each
// fails the call at once, with one message naming the file and the cause.
struct Estranho {
    const char* nome;
    std::function<void(const std::string& destino)> cria;
    std::string motivo;
};

void PrintTo(const Estranho& e, std::ostream* os) { *os << e.nome; }

class ParametrosEstranhos : public StationFolder, public ::testing::WithParamInterface<Estranho> {};

TEST_P(ParametrosEstranhos, fail_the_call_at_once_with_the_cause) {
    GetParam().cria(destino_);
    const Chamada c = chama();
    EXPECT_FALSE(c.abriu);
    EXPECT_FALSE(c.confirmado);
    EXPECT_EQ(c.valor, "antes");
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(mensagens_.mensagens()[0].texto,
              kArquivo + destino_ + " inv\xE1lido: " + GetParam().motivo);
}

std::string linhaDeAtributos(std::size_t n) {
    std::string xml = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
                      "</FIELDS></METADATA><ROWDATA>\n<ROW";
    for (std::size_t i = 0; i < n; ++i)
        xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + "/></ROWDATA></DATAPACKET>";
}

INSTANTIATE_TEST_SUITE_P(
    arquivos, ParametrosEstranhos,
    ::testing::Values(
        Estranho{"fifo", [](const std::string& d) { ::mkfifo(d.c_str(), 0644); },
                 "not a regular file (a FIFO)"},
        Estranho{"device", [](const std::string& d) { ASSERT_EQ(::symlink("/dev/zero", d.c_str()), 0); },
                 "not a regular file (a character device)"},
        Estranho{"folder", [](const std::string& d) { ::mkdir(d.c_str(), 0755); },
                 "not a regular file (a folder)"},
        Estranho{"link_loop", [](const std::string& d) { ASSERT_EQ(::symlink(d.c_str(), d.c_str()), 0); },
                 "Too many levels of symbolic links"},
        Estranho{"over_1_MiB",
                 [](const std::string& d) { gravaArquivo(d, std::string(1024 * 1024 + 1, '<')); },
                 "it holds 1048577 bytes, more than 1048576"},
        Estranho{"row_of_50000_attributes",
                 [](const std::string& d) { gravaArquivo(d, linhaDeAtributos(50000)); },
                 "the element ROW at line 2 has more than 1000 attributes"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A station folder with accents, under a Portuguese environment whose
// module has put the C locale back: the path and the system's reason each
// come out once in the module's code page.
TEST_F(StationFolder, accents_of_the_folder_and_the_system_text_are_converted_once) {
    const std::string pasta = pasta_.path().toStdString() + "/esta\xC3\xA7\xC3\xA3o";
    ::mkdir(pasta.c_str(), 0755);
    ASSERT_EQ(::symlink("PARAMETROSZEL.CDS", (pasta + "/PARAMETROSZEL.CDS").c_str()), 0);
    qputenv("ZEL_DIR_ESTACAO", QByteArray::fromStdString(pasta));
    qputenv("LC_ALL", "pt_BR.UTF-8");
    const std::string motivo = zel::systemErrorText(ELOOP);
    const Chamada c = chama();
    qputenv("LC_ALL", "C.UTF-8");
    EXPECT_NE(motivo, zel::systemErrorText(ELOOP)) << "the pt_BR locale is not installed";
    EXPECT_FALSE(c.abriu);
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(mensagens_.mensagens()[0].texto,
              kArquivo + pasta_.path().toStdString() + "/esta\xE7\xE3o/PARAMETROSZEL.CDS inv\xE1lido: " + motivo);
}

} // namespace
