// The virtual card against a stand-in for vpcd's side of the socket: what it
// answers, in vpcd's framing, and how it comes and goes.

#include "cartao/CartaoVirtual.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>

namespace {

using namespace std::chrono_literals;
using zel::teste::CartaoVirtual;

// The explicit length keeps the zero bytes, at which a plain literal would be cut.
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kUid("\x04\xA1\xB2\xC3\xD4\xE5\xF6", 7);

// vpcd's end: listens on a free loopback port, frames as vpcd does.
class VpcdFalso {
public:
    VpcdFalso() {
        escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel picks a free one and getsockname reads it back. Tests
        // can then run side by side without agreeing on a number.
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
            ::listen(escuta_, 1) != 0 ||
            ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
            throw std::runtime_error("cannot listen on the loopback");
        porta_ = ntohs(endereco.sin_port);
    }
    ~VpcdFalso() {
        FechaCliente();
        FechaEscuta();
    }

    std::uint16_t Porta() const { return porta_; }

    void FechaEscuta() {
        if (escuta_ >= 0)
            ::close(escuta_);
        // The -1 makes a second call harmless, as when the destructor follows an explicit close.
        escuta_ = -1;
    }

    // Accepts the card and powers it on, as vpcd does when pcscd sees it laid.
    bool AceitaLigado() {
        if (!Aceita())
            return false;
        // Code 1 gets no answer, so nothing is left to read. The stream keeps its order: a command
        // sent after this reaches a card already powered.
        Envia(std::string(1, '\x01'));
        return true;
    }

    bool Aceita(std::chrono::milliseconds limite = 3s) {
        // Polling first bounds the wait, since accept4 alone would block when the card stays away.
        // An earlier connection must be closed with FechaCliente beforehand, because cliente_ is
        // overwritten.
        pollfd pfd{escuta_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(limite.count())) != 1)
            return false;
        cliente_ = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
        return cliente_ >= 0;
    }

    void FechaCliente() {
        if (cliente_ >= 0)
            ::close(cliente_);
        cliente_ = -1;
    }

    void Envia(const std::string& payload) {
        std::string m;
        m.push_back(static_cast<char>(payload.size() >> 8));
        m.push_back(static_cast<char>(payload.size() & 0xFF));
        m += payload;
        // A failed ASSERT leaves only this function, not the test that called it; gtest also
        // requires the void return type for it.
        ASSERT_EQ(::send(cliente_, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    }

    // One framed answer; nothing when none came or the card hung up.
    std::optional<std::string> Recebe(std::chrono::milliseconds limite = 2s) {
        unsigned char cabeca[2];
        // An empty frame, 00 00, comes back as an empty string, while a timeout or a hang-up gives
        // nullopt. The tests rely on this to tell an empty answer from none.
        if (!le(cabeca, 2, limite))
            return std::nullopt;
        std::string payload((std::size_t{cabeca[0]} << 8) | cabeca[1], '\0');
        if (!payload.empty() && !le(payload.data(), payload.size(), limite))
            return std::nullopt;
        return payload;
    }

    // True when the card closed its end.
    bool Fechou(std::chrono::milliseconds limite = 2s) {
        // recv returns 0 only on an orderly close, so a leftover answer makes this false, and one
        // byte of it is consumed.
        char c;
        pollfd pfd{cliente_, POLLIN, 0};
        return ::poll(&pfd, 1, static_cast<int>(limite.count())) == 1 &&
               ::recv(cliente_, &c, 1, 0) == 0;
    }

private:
    bool le(void* destino, std::size_t tamanho, std::chrono::milliseconds limite) {
        auto* p = static_cast<char*>(destino);
        while (tamanho) {
            pollfd pfd{cliente_, POLLIN, 0};
            // The limit applies to each wait for data, not to the whole message, so one that
            // arrives in pieces may take longer in all.
            if (::poll(&pfd, 1, static_cast<int>(limite.count())) != 1)
                return false;
            const ssize_t n = ::recv(cliente_, p, tamanho, 0);
            if (n <= 0)
                return false;
            p += n;
            tamanho -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int escuta_ = -1;
    int cliente_ = -1;
    std::uint16_t porta_ = 0;
};

CartaoVirtual::Opcoes Opcoes(std::uint16_t porta, CartaoVirtual::Resposta resposta,
                             std::string dada = {}) {
    // volta and exigeEnergia keep their defaults, both true: a test must power the card before it
    // expects an answer to an APDU.
    CartaoVirtual::Opcoes o;
    o.uid = kUid;
    o.porta = porta;
    o.resposta = resposta;
    o.dada = std::move(dada);
    return o;
}

TEST(cartao_virtual, answers_the_atr_get_data_and_nothing_else_in_vpcd_framing) {
    VpcdFalso vpcd;
    CartaoVirtual cartao(Opcoes(vpcd.Porta(), CartaoVirtual::Resposta::Identificador));
    cartao.Coloca();
    ASSERT_TRUE(vpcd.Aceita());

    // Power on, reset and power off need no answer: the next answer is the
    // ATR's, so the framing stays in step.
    for (const char controle : {'\x00', '\x02', '\x01'})
        vpcd.Envia(std::string(1, controle));
    // The codes before this were 0, 2 and 1, so the card ends up powered and the GET DATA below is
    // answered.
    vpcd.Envia(std::string(1, '\x04'));
    EXPECT_EQ(vpcd.Recebe(), CartaoVirtual::Atr());
    EXPECT_TRUE(cartao.EsperaLeitor(1s));

    vpcd.Envia(kGetData);
    EXPECT_EQ(vpcd.Recebe(), kUid + std::string("\x90\x00", 2));
    vpcd.Envia(std::string("\x00\xA4\x04\x00", 4));
    EXPECT_EQ(vpcd.Recebe(), std::string("\x6D\x00", 2));
    // Differs from GET DATA in its third byte alone, which shows that the whole command is
    // compared.
    vpcd.Envia(std::string("\xFF\xCA\x01\x00\x00", 5));
    EXPECT_EQ(vpcd.Recebe(), std::string("\x6D\x00", 2));
    // Just the three APDUs count; one-byte payloads go to Controles, and the ATR request to
    // neither.
    EXPECT_EQ(cartao.Comandos().size(), 3u);
    EXPECT_EQ(cartao.Controles(), (std::vector<int>{0, 2, 1}));

    cartao.Retira();
    // Retira has joined the thread by now, and the thread closes its socket before it ends.
    EXPECT_TRUE(vpcd.Fechou());
}

TEST(cartao_virtual, atr_is_well_formed) {
    const std::string& atr = CartaoVirtual::Atr();
    ASSERT_GE(atr.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(atr[0]), 0x3B);
    // The check byte makes the XOR of T0 to TCK zero.
    unsigned char x = 0;
    for (std::size_t i = 1; i < atr.size(); ++i)
        x ^= static_cast<unsigned char>(atr[i]);
    EXPECT_EQ(x, 0);
    // 15 historical bytes, TD1 and TD2 after T0.
    EXPECT_EQ(atr.size(), 1u + 1u + 2u + 15u + 1u);
}

TEST(cartao_virtual, answers_given_empty_or_garbage) {
    // 1000 is 03 E8, so both length bytes matter: read in the wrong order they would announce
    // 59395 bytes.
    const std::string longa(1000, '\x5A');
    const struct {
        CartaoVirtual::Resposta resposta;
        std::string dada;
        std::string esperada;
    } casos[] = {
        {CartaoVirtual::Resposta::Dada, longa, longa},
        {CartaoVirtual::Resposta::Vazia, {}, {}},
        {CartaoVirtual::Resposta::Lixo, {}, CartaoVirtual::kLixo},
    };
    for (const auto& caso : casos) {
        // Each case gets its own pair. The card is declared last and so destroyed first, which
        // ends its thread while the listener is still open.
        VpcdFalso vpcd;
        CartaoVirtual cartao(Opcoes(vpcd.Porta(), caso.resposta, caso.dada));
        cartao.Coloca();
        ASSERT_TRUE(vpcd.AceitaLigado());
        vpcd.Envia(kGetData);
        EXPECT_EQ(vpcd.Recebe(), caso.esperada);
        // Other commands stay refused whatever GET DATA gives.
        vpcd.Envia(std::string("\x00\xB0\x00\x00\x10", 5));
        EXPECT_EQ(vpcd.Recebe(), std::string("\x6D\x00", 2));
    }
}

TEST(cartao_virtual, waits_for_vpcd_and_comes_back_after_being_dropped) {
    // Nobody listens yet: the card keeps trying.
    std::uint16_t porta;
    {
        // Borrows a port number the kernel found free and gives it back at the end of the block,
        // so connecting to it is refused.
        VpcdFalso livre;
        porta = livre.Porta();
    }
    CartaoVirtual cartao(Opcoes(porta, CartaoVirtual::Resposta::Identificador));
    cartao.Coloca();
    // Long enough for about three attempts, 100 ms apart.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(cartao.Conectado());

    // A listener on that port now (the port was just freed: take it again).
    int escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int sim = 1;
    ::setsockopt(escuta, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(porta);
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(escuta, 1), 0);
    // The first round is the card's late first connection, the second its return after being
    // dropped.
    for (int vez = 0; vez < 2; ++vez) {
        pollfd pfd{escuta, POLLIN, 0};
        ASSERT_EQ(::poll(&pfd, 1, 3000), 1) << "the card did not connect, time " << vez + 1;
        const int cliente = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(cliente, 0);
        ::close(cliente); // the reader drops it: it comes back
    }
    ::close(escuta);
}

TEST(cartao_virtual, once_dropped_stays_away_when_told) {
    VpcdFalso vpcd;
    auto opcoes = Opcoes(vpcd.Porta(), CartaoVirtual::Resposta::Identificador);
    opcoes.volta = false;
    CartaoVirtual cartao(opcoes);
    cartao.Coloca();
    ASSERT_TRUE(vpcd.Aceita());
    vpcd.FechaCliente();
    // The listener is still open, so only volta keeps the card away. With it on, the card would be
    // back after about 100 ms, well within the 500.
    EXPECT_FALSE(vpcd.Aceita(500ms));
}

TEST(cartao_virtual, delay_holds_the_answer_back) {
    VpcdFalso vpcd;
    auto opcoes = Opcoes(vpcd.Porta(), CartaoVirtual::Resposta::Identificador);
    opcoes.atraso = 300ms;
    CartaoVirtual cartao(opcoes);
    cartao.Coloca();
    ASSERT_TRUE(vpcd.AceitaLigado());
    // Taken before the command is sent, so the measured time cannot come out shorter than the
    // card's own delay.
    const auto inicio = std::chrono::steady_clock::now();
    vpcd.Envia(kGetData);
    EXPECT_EQ(vpcd.Recebe(), kUid + std::string("\x90\x00", 2));
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 300ms);
    // Taking it away does not wait for a pending delay.
    vpcd.Envia(kGetData);
    const auto retirada = std::chrono::steady_clock::now();
    cartao.Retira();
    // The bound lies below the 300 ms delay: a Retira that sat out the whole delay would exceed
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - retirada, 250ms);
}

TEST(cartao_virtual, refuses_commands_until_powered_and_lays_itself_again_unpowered) {
    VpcdFalso vpcd;
    auto opcoes = Opcoes(vpcd.Porta(), CartaoVirtual::Resposta::Identificador);
    opcoes.volta = false; // a refusal is no drop: it comes back all the same
    CartaoVirtual cartao(opcoes);
    cartao.Coloca();
    for (int vez = 1; vez <= 2; ++vez) {
        ASSERT_TRUE(vpcd.Aceita()) << "time " << vez;
        vpcd.Envia(kGetData);
        EXPECT_TRUE(vpcd.Fechou()) << "time " << vez;
        // The refusal is counted before the card hangs up, so once Fechou has seen the close the
        // number is settled.
        EXPECT_EQ(cartao.Recusas(), vez);
        vpcd.FechaCliente();
    }
    // A reset powers it: the next command is answered.
    ASSERT_TRUE(vpcd.Aceita(500ms));
    // Sent back to back without waiting: the card handles messages in order, so the reset takes
    // effect before the command.
    vpcd.Envia(std::string(1, '\x02'));
    vpcd.Envia(kGetData);
    EXPECT_EQ(vpcd.Recebe(), kUid + std::string("\x90\x00", 2));
    // Powered off, it refuses again.
    vpcd.Envia(std::string(1, '\x00'));
    vpcd.Envia(kGetData);
    EXPECT_TRUE(vpcd.Fechou());
    EXPECT_EQ(cartao.Recusas(), 3);
}

TEST(cartao_virtual, mute_card_holds_the_command_until_taken_away) {
    VpcdFalso vpcd;
    CartaoVirtual cartao(Opcoes(vpcd.Porta(), CartaoVirtual::Resposta::Nenhuma));
    cartao.Coloca();
    ASSERT_TRUE(vpcd.AceitaLigado());
    vpcd.Envia(kGetData);
    // Here nullopt means the time ran out; the Fechou further down shows that the connection was
    // still in order until Retira.
    EXPECT_EQ(vpcd.Recebe(500ms), std::nullopt);
    const auto retirada = std::chrono::steady_clock::now();
    cartao.Retira();
    EXPECT_LT(std::chrono::steady_clock::now() - retirada, 250ms);
    EXPECT_TRUE(vpcd.Fechou());
    // The command is recorded before it is held, so it counts although it got no answer.
    EXPECT_EQ(cartao.Comandos().size(), 1u);
}

TEST(cartao_virtual, hex_text) {
    EXPECT_EQ(CartaoVirtual::DeHex("04a1B2"), std::string("\x04\xA1\xB2", 3));
    // Separators may be mixed, and the digits may be in either case.
    EXPECT_EQ(CartaoVirtual::DeHex("04:A1 B2"), std::string("\x04\xA1\xB2", 3));
    EXPECT_EQ(CartaoVirtual::DeHex(""), "");
    EXPECT_EQ(CartaoVirtual::ParaHex(kUid), "04A1B2C3D4E5F6");
    // "0" and "04A" leave a digit without a partner; "0G" and "04-A1" contain a character that is
    // neither digit nor separator.
    for (const char* ruim : {"0", "04A", "0G", "04-A1"})
        EXPECT_THROW(CartaoVirtual::DeHex(ruim), std::invalid_argument) << ruim;
    CartaoVirtual::Opcoes grande;
    grande.resposta = CartaoVirtual::Resposta::Dada;
    // One byte more than a two-byte length can express. The constructor throws, so no thread is
    // started.
    grande.dada.assign(65536, 'x');
    EXPECT_THROW(CartaoVirtual cartao(grande), std::invalid_argument);
}

} // namespace
