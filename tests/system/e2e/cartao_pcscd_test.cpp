// The card path end to end inside the host process: the keypad's reader on
// the real pcscd with vpcd's virtual reader, a virtual card, the demo
// database. Run under AddressSanitizer too: a card read closes the dialog
// and the reader is freed after its own event has returned.

#include "ChamadaModal.h"
#include "TesteComLeitor.h"
#include "GravadorMensagens.h"

#include "card/VirtualCard.h"
#include "client/Cli_Vmk00461.h"
#include "client/TfrmTecladoGenerico_p.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/wbn/PcscBackend.h"
#include "host/wbn/TPCSCConnector.h"
#include "server/Srv_Vmk00461.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>

using namespace Cli_Vmk00461;
using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

class CartaoPcscd : public TesteComLeitor {
protected:
    static bool chama(std::string& valor, const std::function<void(QWidget*)>& aberto) {
        return chamaComanda(valor, aberto, false, 15000);
    }
    static bool espera(const std::function<bool()>& condicao) { return esperaAte(condicao, 10000); }
    // Types the digits and Enter, as the operator does.
    static void confirmaDigitado(QWidget* w, const char* digitos) {
        for (const char* c = digitos; *c; ++c)
            QTest::keyClick(w, *c);
        QTest::keyClick(w, Qt::Key_Return);
    }

    GravadorMensagens mensagens_;
};

// pcsc-lite as the component sees it, timing every call made on the GUI
// thread once armed (set-up's Init comes before).
class Cronometro final : public Pkg_Wbn00738::PcscBackend {
public:
    explicit Cronometro(std::shared_ptr<PcscBackend> real) : real_(std::move(real)) {}

    std::atomic<bool> armado{false};
    std::atomic<long long> maiorUs{0};
    std::atomic<int> chamadasNoGui{0};

    LONG EstablishContext(SCARDCONTEXT* c) override { return mede([&] { return real_->EstablishContext(c); }); }
    LONG ReleaseContext(SCARDCONTEXT c) override { return mede([&] { return real_->ReleaseContext(c); }); }
    LONG ListReaders(SCARDCONTEXT c, std::vector<std::string>* r) override {
        return mede([&] { return real_->ListReaders(c, r); });
    }
    LONG GetStatusChange(SCARDCONTEXT c, DWORD t, SCARD_READERSTATE* s, DWORD n) override {
        return mede([&] { return real_->GetStatusChange(c, t, s, n); });
    }
    LONG Cancel(SCARDCONTEXT c) override { return mede([&] { return real_->Cancel(c); }); }
    LONG Connect(SCARDCONTEXT c, const std::string& r, DWORD m, DWORD p, SCARDHANDLE* h,
                 DWORD* a) override {
        return mede([&] { return real_->Connect(c, r, m, p, h, a); });
    }
    LONG Reconnect(SCARDHANDLE h, DWORD m, DWORD p, DWORD i, DWORD* a) override {
        return mede([&] { return real_->Reconnect(h, m, p, i, a); });
    }
    LONG Disconnect(SCARDHANDLE h, DWORD d) override { return mede([&] { return real_->Disconnect(h, d); }); }
    LONG Transmit(SCARDHANDLE h, const SCARD_IO_REQUEST* pci, const BYTE* c, DWORD n, BYTE* a,
                  DWORD* l) override {
        return mede([&] { return real_->Transmit(h, pci, c, n, a, l); });
    }

private:
    template <typename F>
    LONG mede(F&& chamada) {
        if (!armado || QThread::currentThread() != QCoreApplication::instance()->thread())
            return chamada();
        const auto inicio = std::chrono::steady_clock::now();
        const LONG rv = chamada();
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - inicio)
                                 .count();
        ++chamadasNoGui;
        long long atual = maiorUs;
        while (us > atual && !maiorUs.compare_exchange_weak(atual, us)) {
        }
        return rv;
    }

    const std::shared_ptr<PcscBackend> real_;
};

} // namespace

// The figure for the GUI thread: while a card takes two seconds to answer,
// no reader call blocks it and the loop keeps turning; keys typed meanwhile
// are handled at once, and the answer, when it comes, confirms the card.
TEST_F(CartaoPcscd, card_answering_after_two_seconds_never_blocks_the_gui_thread) {
    auto cronometro = std::make_shared<Cronometro>(Pkg_Wbn00738::PcscBackend::Default());
    const auto anterior = Pkg_Wbn00738::PcscBackend::SetDefault(cronometro);
    auto lenta = VirtualCard::WithUid("04A1B2C3D4E5F6");
    lenta.delay = 2000ms;
    VirtualCard cartao(lenta);

    // The longest the loop went without turning, from the card laid to the
    // keypad closed (a 1 ms timer that notes its gaps).
    QElapsedTimer relogio;
    qint64 ultimo = 0;
    qint64 maiorLacuna = 0;
    QTimer sonda;
    sonda.setInterval(1);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        maiorLacuna = std::max(maiorLacuna, agora - ultimo);
        ultimo = agora;
    });
    std::string valor;
    std::string digitado;
    const bool ok = chama(valor, [&](QWidget* w) {
        cronometro->armado = true;
        relogio.start();
        sonda.start();
        cartao.Lay();
        ASSERT_TRUE(espera([&] { return !cartao.Commands().empty(); }));
        QTest::keyClick(w, Qt::Key_1);
        QTest::keyClick(w, Qt::Key_2);
        digitado = privado(*frmTecladoGenerico).display();
    });
    sonda.stop();
    cronometro->armado = false;
    Pkg_Wbn00738::PcscBackend::SetDefault(anterior);

    EXPECT_TRUE(ok);
    EXPECT_EQ(digitado, "12") << "keys typed while the card was read";
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
    const double maiorChamadaMs = cronometro->maiorUs / 1000.0;
    const double maiorLacunaMs = maiorLacuna / 1e6;
    std::cout << "gui thread: longest reader call " << maiorChamadaMs << " ms ("
              << cronometro->chamadasNoGui << " calls), longest loop gap " << maiorLacunaMs
              << " ms, over a 2 s read" << std::endl;
    RecordProperty("maior_chamada_leitor_ms", std::to_string(maiorChamadaMs));
    RecordProperty("maior_lacuna_laco_ms", std::to_string(maiorLacunaMs));
    // Bounds that a reader call on this thread (two seconds) cannot meet,
    // loose enough for a loaded machine under the sanitizers.
    EXPECT_LT(maiorChamadaMs, 50.0);
    EXPECT_LT(maiorLacunaMs, 500.0);
}

// Confirmed by hand while the card is still answering: the typed value
// comes back without the card flag, and the answer that comes after the
// keypad and its reader are gone reaches nothing.
TEST_F(CartaoPcscd, value_confirmed_while_the_card_answers_is_handed_back_and_the_late_answer_dropped) {
    auto lenta = VirtualCard::WithUid("04A1B2C3D4E5F6");
    lenta.delay = 1500ms;
    VirtualCard cartao(lenta);
    std::string valor;
    const auto inicio = std::chrono::steady_clock::now();
    const bool ok = chama(valor, [&](QWidget* w) {
        cartao.Lay();
        ASSERT_TRUE(espera([&] { return !cartao.Commands().empty(); }));
        confirmaDigitado(w, "15");
    });
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1500ms) << "the call waited for the card";
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "15");
    EXPECT_FALSE(boMifare);
    QTest::qWait(2000); // the answer comes now, to no one
    EXPECT_FALSE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

TEST_F(CartaoPcscd, card_that_never_answers_gives_one_error_message_in_the_station_scheme) {
    auto muda = VirtualCard::WithUid("04A1B2C3D4E5F6");
    muda.answer = VirtualCard::Answer::Mute;
    VirtualCard cartao(muda);
    std::string valor;
    std::string esquema = "?";
    const bool ok = chama(valor, [&](QWidget* w) {
        esquema = privado(*frmTecladoGenerico).campos().stIdEsquema;
        cartao.Lay();
        ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
        QTest::qWait(Pkg_Wbn00738::TPCSCConnector::ReadTimeoutMs / 2);
        EXPECT_FALSE(privado(*frmTecladoGenerico).fechando());
        confirmaDigitado(w, "4");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "4");
    EXPECT_FALSE(boMifare);
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    const dll::MensagemInfo& m = mensagens_.mensagens()[0];
    EXPECT_EQ(m.tipo, dll::tmErro);
    EXPECT_EQ(m.idEsquema, esquema) << "the station's scheme";
    EXPECT_EQ(m.texto, "O cart\xE3o n\xE3o respondeu. Aproxime o cart\xE3o do leitor novamente.");
}

TEST_F(CartaoPcscd, card_laid_on_the_open_prompt_confirms_its_comanda) {
    VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Lay(); }));
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

TEST_F(CartaoPcscd, two_prompts_in_a_row_each_read_with_their_own_reader) {
    for (const auto& [uid, comanda] : {std::pair{"04A1B2C3D4E501", "1"}, {"04A1B2C3D4E502", "2"}}) {
        VirtualCard cartao(VirtualCard::WithUid(uid));
        std::string valor;
        EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Lay(); }));
        EXPECT_EQ(valor, comanda);
        EXPECT_EQ(cartaoMifare, nullptr);
        cartao.Remove();
        // A card laid again before pcscd saw the reader empty is taken for
        // the one before, powered as it was.
        ASSERT_TRUE(esperaLeitorVazio());
    }
}

// A card that went dead holds the reader in its transmit: the prompts that
// follow say the reader does not answer and what to do, and once the stuck
// call returns (the dead card lifted) the next prompt reads again, in the
// same process.
TEST_F(CartaoPcscd, reader_held_by_a_dead_card_is_told_and_reads_again_once_freed) {
    auto muda = VirtualCard::WithUid("04A1B2C3D4E5F6");
    muda.answer = VirtualCard::Answer::Mute;
    VirtualCard morta(muda);
    const std::string cartaoNaoRespondeu =
        "O cart\xE3o n\xE3o respondeu. Aproxime o cart\xE3o do leitor novamente.";
    const std::string leitorNaoResponde =
        "O leitor de cart\xE3o n\xE3o responde. Reconecte o leitor ao computador ou chame o suporte.";
    const struct {
        const char* digitado;
        const std::string& mensagem;
    } prompts[] = {{"4", cartaoNaoRespondeu}, {"5", leitorNaoResponde}, {"6", leitorNaoResponde}};
    for (const auto& p : prompts) {
        mensagens_.limpa();
        std::string valor;
        EXPECT_TRUE(chama(valor, [&](QWidget* w) {
            morta.Lay();
            ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
            confirmaDigitado(w, p.digitado);
        }));
        EXPECT_EQ(valor, p.digitado);
        EXPECT_FALSE(boMifare);
        ASSERT_EQ(mensagens_.textos().size(), 1u) << p.digitado;
        EXPECT_EQ(mensagens_.textos().front(), p.mensagem) << p.digitado;
    }
    EXPECT_EQ(morta.Commands().size(), 1u) << "the held reader was not asked again";

    morta.Remove();
    ASSERT_TRUE(espera([] { return Pkg_Wbn00738::TPCSCConnector::ReadsRunning() == 0; }));
    ASSERT_TRUE(esperaLeitorVazio());
    mensagens_.limpa();
    VirtualCard boa(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    std::string valor;
    EXPECT_TRUE(chama(valor, [&](QWidget*) { boa.Lay(); }));
    EXPECT_EQ(valor, "7");
    EXPECT_TRUE(boMifare);
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}

TEST_F(CartaoPcscd, unreachable_database_shows_the_error_and_typing_goes_on) {
    qputenv("ZEL_STRING_CONEXAO",
            QByteArray::fromStdString("Provider=SQLite;Data Source=" + estacao_->pasta() + "/fora.db"));
    VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6"));
    std::string valor;
    std::string esquema = "?";
    const bool ok = chama(valor, [&](QWidget* w) {
        esquema = privado(*frmTecladoGenerico).campos().stIdEsquema;
        cartao.Lay();
        ASSERT_TRUE(espera([&] { return !mensagens_.mensagens().empty(); }));
        EXPECT_EQ(privado(*frmTecladoGenerico).display(), "");
        EXPECT_FALSE(boMifare);
        confirmaDigitado(w, "45");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "45");
    EXPECT_FALSE(boMifare);
    ASSERT_EQ(mensagens_.mensagens().size(), 1u);
    EXPECT_NE(mensagens_.mensagens()[0].detalhe.find("fora.db"), std::string::npos);
}

TEST_F(CartaoPcscd, card_answering_garbage_is_looked_up_as_given) {
    auto opcoes = VirtualCard::WithUid("04A1B2C3D4E5F6");
    opcoes.answer = VirtualCard::Answer::Garbage;
    VirtualCard cartao(opcoes);
    std::string valor = "antes";
    EXPECT_TRUE(chama(valor, [&](QWidget*) { cartao.Lay(); }));
    EXPECT_EQ(valor, "") << "no card row holds those bytes";
}

TEST_F(CartaoPcscd, long_answer_reaches_the_lookup_whole) {
    auto opcoes = VirtualCard::WithUid("04A1B2C3D4E5F6");
    opcoes.answer = VirtualCard::Answer::Given;
    opcoes.given = std::string(298, '\x5A') + std::string("\x90\x00", 2);
    VirtualCard cartao(opcoes);
    std::string valor = "antes";
    const bool ok = chama(valor, [&](QWidget*) { cartao.Lay(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(valor, "");
    EXPECT_TRUE(mensagens_.mensagens().empty()) << mensagens_.textos().front();
}
