// A connection string whose password an error would show: a wrong password
// for the real server, a server that refuses, an SQLite file that is not
// there, strings that do not parse, a password that leaks into the next
// item. Through the keypad's search and card lookup, and through the
// database tool, the password never appears: not in a message to the
// operator, not on standard error, not in the tool's output. Each error
// still says what failed and where.

#include "CapturaStderr.h"
#include "ChamadaModal.h"
#include "GravadorMensagens.h"
#include "ParametrosTeste.h"
#include "FakePcsc.h"

#include "client/Cli_Vmk00461.h"
#include "host/wbn/PcscBackend.h"
#include "host/wbn/Rotinas.h"
#include "platform/db/ConnectionString.h"
#include "server/Srv_Vmk00461.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

using namespace Cli_Vmk00461;
using zel::test::FakePcsc;

namespace {

const std::string kLeitor = "Leitor Falso 00 00";
// Two pieces that can only come from the strings below.
const std::string kSegredo = "Xq7SenhaSecreta";
const std::string kResto = "Zr9RestoDaSenha";

struct Caso {
    std::string nome;
    std::string conexao;
    std::string diz;  // a piece of every message that says what or where
    std::string onde = {}; // and of the keypad's: where the setting lies
    bool arquivo = false;  // the station's conexao.ini holds it, not ZEL_STRING_CONEXAO
};

// A port on 127.0.0.1 where nothing listens: one the system just handed
// out and took back.
int portaFechada() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof a;
    int porta = 9; // discard: refused where no such service runs
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &tam) == 0)
        porta = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return porta;
}

std::vector<Caso> casos(const std::string& pasta) {
    auto pg = zel::ConnectionString::parse(qEnvironmentVariable("ZEL_TEST_PG"));
    pg.set(QStringLiteral("Password"), QString::fromStdString(kSegredo));
    const std::string senhaErrada = pg.toString().toStdString();
    const std::string porta = std::to_string(portaFechada());
    return {
        {"wrong_password", senhaErrada, "127.0.0.1"},
        {"refused", "Provider=PostgreSQL;Host=127.0.0.1;Port=" + porta +
                        ";Database=zel;User ID=zel;Password=" + kSegredo, "127.0.0.1:" + porta},
        // Not there for the module, and not to be made by the tool either.
        {"sqlite_missing",
         "Provider=SQLite;Data Source=" + pasta + "/nao-existe/zel.db;Password=" + kSegredo,
         "nao-existe/zel.db"},
        {"unterminated_quote", "Provider=PostgreSQL;Host=127.0.0.1;Password=\"" + kSegredo + ";x=1",
         "connection string", "ZEL_STRING_CONEXAO"},
        // A ";" in an unquoted password: its tail is an item without "=".
        {"password_split", "Provider=PostgreSQL;Host=127.0.0.1;Password=" + kSegredo + ";" + kResto,
         "connection string", "ZEL_STRING_CONEXAO"},
        {"password_split_in_the_file",
         "Provider=PostgreSQL;Host=127.0.0.1;Password=" + kSegredo + ";" + kResto,
         "connection string", pasta + "/conexao.ini", true},
        {"odbc_pwd", "Provider=MSDASQL;DSN=zel_nenhum;UID=zel;PWD=" + kSegredo, "ODBC"},
        {"oracle_default", "Data Source=orcl;User ID=zel;Password=" + kSegredo, "Oracle"},
    };
}

bool vaza(const std::string& texto) {
    return texto.find(kSegredo) != std::string::npos || texto.find(kResto) != std::string::npos;
}

class Senha : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("ZEL_TEST_PG"))
            << "ZEL_TEST_PG is not set: run the tests through scripts/test, which starts a "
               "PostgreSQL server for them";
        ASSERT_TRUE(pasta_.isValid());
        gravaParametrosTeste(pasta() + "/PARAMETROSZEL.CDS",
                             {{"CDFILIAL", "0001"}, {"IDESQUEMA", "001"}, {"IDTIPOPROX", "7"}});
        qputenv("ZEL_DIR_ESTACAO", pasta_.path().toUtf8());
        pcsc_->SetReaders({kLeitor});
        pcsc_->SetAnswer([](const std::string&) {
            return std::string("\x04\xA1\xB2\xC3\xD4\xE5\xF6\x90\x00", 9);
        });
        anteriorPcsc_ = Pkg_Wbn00738::PcscBackend::SetDefault(pcsc_);
        anteriorPesquisa_ = Pkg_Wbn00738::Pesquisa;
        Pkg_Wbn00738::Pesquisa = [this](zel::TClientDataSet*, int, const std::string&, int, int,
                                        int, int, int) {
            ++listas_;
            return false;
        };
    }
    void TearDown() override {
        Pkg_Wbn00738::Pesquisa = anteriorPesquisa_;
        Pkg_Wbn00738::PcscBackend::SetDefault(anteriorPcsc_);
        delete Srv_Vmk00461::rdmTecladoGenerico;
        Srv_Vmk00461::rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_STRING_CONEXAO");
        qunsetenv("ZEL_DIR_ESTACAO");
    }

    std::string pasta() const { return pasta_.path().toStdString(); }

    QTemporaryDir pasta_;
    GravadorMensagens mensagens_;
    std::shared_ptr<FakePcsc> pcsc_ = std::make_shared<FakePcsc>();
    std::shared_ptr<Pkg_Wbn00738::PcscBackend> anteriorPcsc_;
    Pkg_Wbn00738::TPesquisa anteriorPesquisa_;
    int listas_ = 0;
};

TEST_F(Senha, never_shown_by_the_search_the_card_lookup_or_the_database_tool) {
    for (const Caso& caso : casos(pasta())) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(caso.conexao.find(kSegredo) != std::string::npos);
        const std::string ini = pasta() + "/conexao.ini";
        if (caso.arquivo) {
            qunsetenv("ZEL_STRING_CONEXAO");
            std::ofstream(ini) << caso.conexao << "\n";
        } else {
            std::remove(ini.c_str());
            qputenv("ZEL_STRING_CONEXAO", QByteArray::fromStdString(caso.conexao));
        }
        delete Srv_Vmk00461::rdmTecladoGenerico; // each case connects afresh
        Srv_Vmk00461::rdmTecladoGenerico = nullptr;
        mensagens_.limpa();
        std::string saida;
        {
            CapturaStderr erros;
            // The search (Alt+C), then a card on the reader: each fails on
            // the connection and says so once; what was typed stays.
            std::string valor;
            const bool ok = chamaComanda(valor, [&](QWidget* w) {
                QTest::keyClick(w, Qt::Key_1);
                QTest::keyClick(w, Qt::Key_2);
                QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
                ASSERT_TRUE(esperaConsultaDoTeclado());
                EXPECT_EQ(mensagens_.mensagens().size(), 1u);
                EXPECT_EQ(privado(*frmTecladoGenerico).display(), "12");
                pcsc_->LayCard(kLeitor);
                EXPECT_TRUE(esperaAte([&] { return mensagens_.mensagens().size() >= 2; }));
                EXPECT_EQ(privado(*frmTecladoGenerico).display(), "") << "the card's identifier is not left";
                QTest::keyClick(w, Qt::Key_Escape);
            }, false, 10000);
            EXPECT_FALSE(ok);
            pcsc_->RemoveCard(kLeitor);
            saida = erros.termina();
        }
        EXPECT_EQ(listas_, 0);
        EXPECT_EQ(mensagens_.mensagens().size(), 2u);
        for (const auto& m : mensagens_.mensagens()) {
            const std::string tudo = textoCompleto(m);
            EXPECT_FALSE(vaza(tudo)) << tudo;
            EXPECT_NE(tudo.find(caso.diz), std::string::npos) << tudo;
            EXPECT_NE(tudo.find(caso.onde), std::string::npos) << tudo;
        }
        EXPECT_FALSE(vaza(saida)) << saida;

        QProcess zeldb;
        // The tool given the string, or reading the station's setting as the
        // module does.
        zeldb.start(qEnvironmentVariable("ZEL_ZELDB"),
                    caso.arquivo ? QStringList{"init"}
                                 : QStringList{"init", "--conexao", QString::fromStdString(caso.conexao)});
        ASSERT_TRUE(zeldb.waitForFinished(30000));
        const std::string out = zeldb.readAllStandardOutput().toStdString();
        const std::string err = zeldb.readAllStandardError().toStdString();
        EXPECT_NE(zeldb.exitCode(), 0);
        EXPECT_FALSE(vaza(out + err)) << out << err;
        EXPECT_NE(err.find(caso.diz), std::string::npos) << err;
        if (caso.arquivo) {
            EXPECT_NE(err.find(caso.onde), std::string::npos) << err;
        }
    }
}

} // namespace
