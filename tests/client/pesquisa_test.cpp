// The comanda search from the keypad: the open comandas of the station's
// branch from a real SQLite database, picked through the sibling package's
// routine (scripted here) into the display.

#include "BancoTeste.h"
#include "ChamadaModal.h"
#include "TecladoTeste.h"

#include "host/dll/Trad.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

#include <QLocale>
#include <QPointer>
#include <atomic>

#include <fstream>
#include <functional>
#include <set>

using namespace Cli_Vmk00461;
using Srv_Vmk00461::rdmTecladoGenerico;

namespace {

// Runs the search against a real SQLite fixture, with the picker replaced by a lambda that records
// what it receives and picks the row named in escolha_. A test opens the keypad with abre, types a
// script with digita, then reads the display, the dialog's fields, the messages and the recorded
// lists. The data module behind rdmTecladoGenerico is a process-wide pointer that outlives a
// dialog, so a second search finds it already connected. SetUp puts the connection string in the
// environment before a dialog opens, and TearDown drops the module so that the next test connects
// from scratch.
class PesquisaTeste : public TecladoTeste {
protected:
    void SetUp() override {
        TecladoTeste::SetUp();
        banco_ = std::make_unique<teste::BancoTeste>(teste::Motor::SQLite);
        banco_->preencheFixture();
        qputenv("ZEL_STRING_CONEXAO", banco_->conexao().toUtf8());
        // The picker is a global hook. Its old value is saved because the lambda below captures
        // this and must not be called once the fixture is gone.
        pesquisaAnterior_ = Pkg_Wbn00738::Pesquisa;
        Pkg_Wbn00738::Pesquisa = [this](zel::TClientDataSet* cds, int opcao,
                                        const std::string& multi, int c1, int c2, int c3, int c5,
                                        int reserva) {
            // Kept in call order, which has no c4: the option, the four colours, then the reserved
            // value.
            argumentos_ = {opcao, c1, c2, c3, c5, reserva};
            multi_ = multi;
            // Added before the rows are read, so listas_.size() counts the picker's calls even
            // when the list comes empty.
            listas_.emplace_back();
            for (int i = 1; i <= cds->RecordCount(); ++i) {
                cds->SetRecNo(i);
                listas_.back().insert(cds->FieldByName("DSCOMANDA").AsString());
            }
            // On a match the cursor stays on the chosen record, and that position is the only sign
            // of the choice given back besides true. With no match the result is false, as when
            // the operator closes the list.
            for (int i = 1; i <= cds->RecordCount(); ++i) {
                cds->SetRecNo(i);
                if (cds->FieldByName("DSCOMANDA").AsString() == escolha_)
                    return true;
            }
            return false;
        };
        gravaParametros({{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}, {"IDESQUEMA", "001"}});
    }
    void TearDown() override {
        // The module goes first, with its connection, and only then banco_. Nulling the pointer
        // matters as much as the delete, since a search in the next test would otherwise reach a
        // dead object.
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        Pkg_Wbn00738::Pesquisa = pesquisaAnterior_;
        qunsetenv("ZEL_STRING_CONEXAO");
        TecladoTeste::TearDown();
        banco_.reset();
    }

    std::unique_ptr<teste::BancoTeste> banco_;
    // The DSCOMANDA to pick. A text that no row has, such as "nenhuma", plays the list closed
    // without a choice.
    std::string escolha_;
    // One set per call: membership is compared, not the order of the rows or their repetition.
    std::vector<std::set<std::string>> listas_;
    std::vector<int> argumentos_;
    std::string multi_;
    Pkg_Wbn00738::TPesquisa pesquisaAnterior_;
};

// The title is the exact prompt that makes the search button visible, which a {CLICK:spbPesqCons}
// script relies on.
Abertura comanda(int tamanho = 10) {
    Abertura a;
    a.cabecalho = "Comanda";
    a.titulo = "Informe a comanda";
    a.tamanho = tamanho;
    return a;
}

} // namespace

TEST_F(PesquisaTeste, picked_comanda_goes_to_the_display_whatever_the_limit) {
    escolha_ = "3";
    abre(comanda(0));
    digita("{ALT+C}");
    ASSERT_EQ(listas_.size(), 1u);
    EXPECT_EQ(listas_[0], (std::set<std::string>{"1", "2", "3", "RES", "PKR", "DLV", "res1", "pkr_a"}));
    EXPECT_EQ(argumentos_, (std::vector<int>{0, 12960962, 14737632, 8683643, 15658734, 0}));
    EXPECT_EQ(multi_, "N");
    EXPECT_EQ(display(), "3");
    EXPECT_TRUE(mensagens_.mensagens().empty());
    digita("{ENTER}");
    EXPECT_TRUE(privado(dlg()).fechando());
    EXPECT_EQ(campos().stValor, "3");
}

// The typed "12" does not survive: a search that ran and gave no choice still rewrites the
// display. A search that failed leaves it alone, as the database tests below show.
TEST_F(PesquisaTeste, closing_the_list_without_a_choice_empties_the_display) {
    escolha_ = "nenhuma";
    abre(comanda());
    digita("12{CLICK:spbPesqCons}");
    EXPECT_EQ(listas_.size(), 1u);
    EXPECT_EQ(display(), "");
}

// The shortcut works even where the button is hidden. Only the display takes the "2": the masked
// value stays "9" and the telephone digits stay "33", so display and stored value differ after the
// search.
TEST_F(PesquisaTeste, alt_c_searches_in_every_mode_and_changes_only_the_display) {
    escolha_ = "2";
    Abertura a;
    a.mascarado = true;
    auto& d = abre(a);
    ASSERT_TRUE(d.spbPesqCons->isHidden());
    digita("9{ALT+C}");
    EXPECT_EQ(display(), "2");
    EXPECT_EQ(campos().stValorOculto, "9");

    Abertura t;
    t.cabecalho = "Telefone do Consumidor";
    abre(t);
    digita("33{ALT+C}");
    EXPECT_EQ(display(), "2");
    EXPECT_EQ(campos().stTelefone, "33");
}

TEST_F(PesquisaTeste, every_search_runs_the_query_afresh_on_the_kept_connection) {
    escolha_ = "nenhuma";
    std::atomic<int> conexoes{0};
    abre(comanda());
    digita("{ALT+C}");
    ASSERT_NE(rdmTecladoGenerico, nullptr);
    // The connection connects on the data thread: its hook is replaced
    // there, between two of its calls, and counted from there.
    zel::runOnThreadOf(rdmTecladoGenerico, [&] {
        auto original = rdmTecladoGenerico->adcTecladoGenerico->BeforeConnect;
        rdmTecladoGenerico->adcTecladoGenerico->BeforeConnect = [&conexoes, original](QObject* s) {
            ++conexoes;
            original(s);
        };
    });
    banco_->executa("INSERT INTO VENDAREST (NRVENDAREST, CDFILIAL) VALUES ('777', '0001')");
    banco_->executa("INSERT INTO COMANDAVEN (CDFILIAL, DSCOMANDA, NRVENDAREST) VALUES ('0001', '77', '777')");
    abre(comanda()); // a second dialog of the same process
    digita("{ALT+C}");
    ASSERT_EQ(listas_.size(), 2u);
    EXPECT_FALSE(listas_[0].count("77"));
    EXPECT_TRUE(listas_[1].count("77"));
    EXPECT_EQ(conexoes.load(), 0);
}

TEST_F(PesquisaTeste, unreachable_database_shows_its_error_and_keeps_the_display) {
    qputenv("ZEL_STRING_CONEXAO",
            QByteArray("Provider=SQLite;Data Source=") + pastaEstacao().c_str() + "/nao-existe.db");
    abre(comanda());
    digita("12{ALT+C}");
    EXPECT_TRUE(listas_.empty());
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_NE(mensagens_.mensagens()[0].detalhe.find("nao-existe.db"), std::string::npos)
        << mensagens_.mensagens()[0].detalhe;
    EXPECT_EQ(display(), "12");
    EXPECT_FALSE(privado(dlg()).fechando());
}

TEST_F(PesquisaTeste, failed_query_is_shown_by_the_check_and_ends_the_search) {
    banco_->executa("DROP TABLE COMANDAVEN");
    abre(comanda());
    digita("12{ALT+C}");
    EXPECT_TRUE(listas_.empty());
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_EQ(int(mensagens_.mensagens()[0].tipo), 3);
    EXPECT_EQ(mensagens_.mensagens()[0].idEsquema, "001");
    EXPECT_EQ(display(), "12");
    EXPECT_FALSE(privado(dlg()).fechando());
}

// The operator reads first, in Portuguese (or the station's language), what
// could not be done and what to do next; the layer's own text is the
// message's detail.
TEST_F(PesquisaTeste, a_failed_search_says_first_what_could_not_be_done) {
    struct Caso {
        const char* nome;
        std::function<void()> estraga;
        const char* idioma;
        std::string inicio;
        std::string detalhe;
    };
    const auto semArquivo = [this] {
        qputenv("ZEL_STRING_CONEXAO",
                QByteArray("Provider=SQLite;Data Source=") + pastaEstacao().c_str() + "/nao-existe.db");
    };
    const auto naoEBanco = [this] {
        const std::string arquivo = pastaEstacao() + "/texto.db";
        std::ofstream(arquivo) << std::string(4096, 'x');
        qputenv("ZEL_STRING_CONEXAO", QByteArray("Provider=SQLite;Data Source=") + arquivo.c_str());
    };
    const auto semTabela = [this] { banco_->executa("DROP TABLE IF EXISTS COMANDAVEN"); };
    const Caso casos[] = {
        {"no database file", semArquivo, "pt_BR",
         "N\xE3o foi poss\xEDvel conectar ao banco de dados para pesquisar as comandas. ", "nao-existe.db"},
        {"not a database", naoEBanco, "pt_BR",
         "N\xE3o foi poss\xEDvel conectar ao banco de dados para pesquisar as comandas. ", "file is not a database"},
        {"no database file, in English", semArquivo, "en_US",
         "Could not connect to the database to search the tabs. ", "nao-existe.db"},
        {"a failing query", semTabela, "pt_BR", "N\xE3o foi poss\xEDvel ler a lista de comandas. ", "adqConsComan"},
        {"a failing query, in Spanish", semTabela, "es_ES", "No se pudo leer la lista de comandas. ", "adqConsComan"},
    };
    for (const Caso& c : casos) {
        qputenv("ZEL_STRING_CONEXAO", banco_->conexao().toUtf8());
        c.estraga();
        dll::DefineIdioma(QLocale(QString::fromLatin1(c.idioma)));
        delete rdmTecladoGenerico;
        rdmTecladoGenerico = nullptr;
        mensagens_.limpa();
        abre(comanda());
        digita("{ALT+C}");
        dll::DefineIdioma(QLocale::c());
        ASSERT_EQ(mensagens_.mensagens().size(), 1u) << c.nome;
        const std::string& texto = mensagens_.mensagens()[0].texto;
        EXPECT_EQ(texto.rfind(c.inicio, 0), 0u) << c.nome << ": " << texto;
        // the driver's text stays behind the details button
        EXPECT_EQ(texto.find(c.detalhe), std::string::npos) << c.nome << ": " << texto;
        EXPECT_NE(mensagens_.mensagens()[0].detalhe.find(c.detalhe), std::string::npos)
            << c.nome << ": " << mensagens_.mensagens()[0].detalhe;
    }
}

// A database call held up by another session's lock: the keypad waits with
// its sign over the display and takes Esc alone.
class EsperaTeste : public PesquisaTeste {
protected:
    void trava() { banco_->executa(QStringLiteral("BEGIN EXCLUSIVE")); }
    void solta() { banco_->executa(QStringLiteral("COMMIT")); }
    QWidget* aviso() { return dlg().findChild<QWidget*>(QStringLiteral("avisoConsulta")); }
};

TEST_F(EsperaTeste, pending_list_takes_esc_alone_and_drops_the_rest) {
    escolha_ = "3";
    auto& d = abre(comanda());
    digita("12");
    trava();
    esperaConsultas_ = false;
    digita("{ALT+C}");
    ASSERT_TRUE(privado(d).consultando());
    ASSERT_NE(aviso(), nullptr);
    EXPECT_TRUE(aviso()->isVisible());
    EXPECT_EQ(aviso()->geometry(), d.lblInfo->geometry()) << "the sign lies over the display";
    EXPECT_EQ(aviso()->accessibleName(), QString::fromUtf8("Consultando…"));
    EXPECT_EQ(d.lblInfo->Caption(), "12") << "no label's text changes";
    digita("45{BS}{CLICK:sbt7}{CLICK:sbtCorrigir}{ALT+C}{ENTER}");
    EXPECT_EQ(display(), "12");
    EXPECT_FALSE(privado(d).fechando());
    digita("{ESC}");
    // Esc is acted on as it is delivered: nothing to wait for.
    EXPECT_FALSE(privado(d).consultando());
    EXPECT_FALSE(aviso()->isVisible());
    EXPECT_EQ(display(), "12") << "a list call just ends";
    EXPECT_FALSE(privado(d).fechando()) << "Esc ended the wait, not the keypad";
    EXPECT_TRUE(mensagens_.mensagens().empty());
    solta();
    esperaConsultas_ = true;
    digita("4");
    EXPECT_EQ(display(), "124") << "the keys of the wait are never replayed";
    digita("{ALT+C}");
    EXPECT_EQ(display(), "3");
    EXPECT_EQ(listas_.size(), 1u) << "the abandoned call's list never opened";
}

TEST_F(EsperaTeste, esc_on_a_pending_card_lookup_clears_the_identifier) {
    auto& d = abre(comanda());
    trava();
    esperaConsultas_ = false;
    auto& p = privado(d);
    p.altera([](EntradaTeclado& e) { e.leCartao("04A1B2C3D4E5F69000"); });
    p.defineMifare(true);
    digita("{ENTER}");
    ASSERT_TRUE(p.consultando());
    EXPECT_FALSE(p.fechando());
    digita("{ESC}");
    EXPECT_FALSE(p.consultando());
    EXPECT_EQ(display(), "") << "as a failed card lookup leaves it";
    EXPECT_FALSE(boMifare);
    EXPECT_FALSE(campos().boConfirmado);
    EXPECT_FALSE(p.fechando());
    EXPECT_TRUE(mensagens_.mensagens().empty());
    solta();
    esperaConsultas_ = true;
    digita("5{ENTER}");
    EXPECT_TRUE(p.fechando());
    EXPECT_EQ(campos().stValor, "5") << "typed after, not looked up as a card";
}

TEST_F(EsperaTeste, a_server_that_does_not_answer_gives_one_message_and_the_keypad_stays) {
    qputenv("ZEL_STRING_CONEXAO", (banco_->conexao() + QStringLiteral(";Connect Timeout=2;Command Timeout=1")).toUtf8());
    auto& d = abre(comanda());
    digita("{ALT+C}"); // the session opened, the list closed without a choice
    ASSERT_EQ(listas_.size(), 1u);
    digita("12");
    trava();
    digita("{ALT+C}"); // waited for: the call's own deadline ends it
    solta();
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    const auto& m = mensagens_.mensagens()[0];
    EXPECT_EQ(int(m.tipo), 3);
    EXPECT_NE(m.texto.find("n\xE3o respondeu em"), std::string::npos) << zel::toQString(m.texto).toStdString();
    EXPECT_EQ(display(), "12");
    EXPECT_FALSE(privado(d).fechando());
    EXPECT_EQ(listas_.size(), 1u);
}

TEST_F(EsperaTeste, the_host_window_going_under_a_pending_call_closes_the_keypad_safely) {
    QPointer<QWidget> janela = new QWidget;
    janela->setGeometry(0, 0, 800, 600);
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(esperaAte([&] { return QApplication::activeWindow() == janela; }));
    trava();
    std::string valor = "antes";
    const bool ok = chamaComanda(valor, [&](QWidget* w) {
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(frmTecladoGenerico && privado(*frmTecladoGenerico).consultando());
        delete janela.data();
    });
    solta();
    EXPECT_FALSE(ok);
    EXPECT_EQ(valor, "antes") << "nothing handed back";
    EXPECT_EQ(frmTecladoGenerico, nullptr);
    EXPECT_TRUE(mensagens_.mensagens().empty());
    EXPECT_TRUE(listas_.empty()) << "the abandoned call's list never opens";
}
