#pragma once
// A contactless card for the tests, laid on the virtual reader of pcscd's
// vpcd driver (vsmartcard-vpcd). It speaks vpcd's protocol on a thread of
// its own: a TCP connection to 127.0.0.1 on vpcd's port (35963 for the first
// slot of /etc/reader.conf.d/vpcd), each message either way a two-byte
// big-endian length and a payload. A one-byte payload from the reader is a
// control code (0 power off, 1 power on, 2 reset, 4 send the ATR, the only
// one answered); a longer one is an APDU, answered with the response bytes.
//
// Laying the card is connecting (tried again every 100 ms until vpcd
// listens); taking it away is closing the socket. pcscd notices either on
// its next presence poll (vpcd asks the ATR about every 400 ms).
//
// Answers: FF CA 00 00 00 (GET DATA, the identifier) gets the identifier and
// 90 00, any other APDU 6D 00. Instead of the identifier the card can give a
// fixed answer, an empty one, or garbage (CartaoVirtual::kLixo, no status
// word), or never answer at all: it then holds the command until it is taken
// away, as a card that went dead in the field keeps the reader waiting.
//
// Like a real card it takes commands only once the reader has powered it on
// or reset it (control code 1 or 2; 0 powers it off). A card laid on the
// reader within pcscd's poll time after another is taken for the one before,
// still powered, and gets a command without having been powered: it refuses
// it by hanging up (vpcd then fails the transmit, as a real reader fails one
// to a card that does not answer) and lays itself again at once, still
// unpowered, so that only a reset brings it to answer. Mind what vpcd (Debian's 3.3) makes of an empty answer: the
// transmit has been seen to return it after some 7 seconds, and also to block
// until the card is taken away; pcscd then reports the card removed and vpcd
// no longer talks to it until it is laid again. Tests that answer nothing
// take the card away themselves.
//
// Use in a test (pcscd and vpcd already up, see scripts/lib/pcscd.sh):
//
//     zel::teste::CartaoVirtual cartao(zel::teste::CartaoVirtual::ComUid("04A1B2C3D4E5F6"));
//     cartao.Coloca();                      // returns at once
//     ASSERT_TRUE(cartao.EsperaLeitor(5s)); // vpcd has asked for the ATR
//     ...                                   // the reader reports the card
//     cartao.Retira();                      // or let the destructor do it
//
// The program cartao_virtual wraps this class for scripts and end-to-end
// tests. Only one card can lie on a vpcd slot: tests that use one take the
// CTest resource lock "vpcd".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zel::teste {

class CartaoVirtual {
public:
    enum class Resposta {
        Identificador, // the identifier and 90 00
        Dada,          // Opcoes::dada, byte for byte
        Vazia,         // nothing
        Lixo,          // kLixo
        Nenhuma,       // never: the command is held until the card is taken away
    };

    struct Opcoes {
        std::string uid; // the identifier's bytes
        std::uint16_t porta = 35963;
        Resposta resposta = Resposta::Identificador;
        std::string dada;
        // Waited before each APDU's answer (not the ATR's: vpcd would take
        // a slow ATR for a card gone).
        std::chrono::milliseconds atraso{0};
        // Comes back (connects again) when the reader dropped it, as when
        // pcscd is restarted; off, the card stays away.
        bool volta = true;
        // Refuses commands until powered on or reset, as a real card does.
        bool exigeEnergia = true;
    };

    // Bytes that are no answer a card gives: no status word at the end.
    static const std::string kLixo;
    // A contactless storage card's ATR as a PC/SC reader builds it (T=0 and
    // T=1 offered, with its check byte).
    static const std::string& Atr();

    // Hex text to bytes: pairs of hex digits, spaces and colons ignored.
    // Throws std::invalid_argument with what is wrong.
    static std::string DeHex(std::string_view hex);
    static std::string ParaHex(std::string_view bytes);
    static Opcoes ComUid(std::string_view uidHex, std::uint16_t porta = 35963);

    // Throws std::invalid_argument for an answer vpcd cannot carry.
    explicit CartaoVirtual(Opcoes opcoes);
    ~CartaoVirtual(); // takes the card away
    CartaoVirtual(const CartaoVirtual&) = delete;
    CartaoVirtual& operator=(const CartaoVirtual&) = delete;

    // Lays the card: starts connecting to vpcd, returns at once. Laying a
    // card that lies does nothing. Throws std::system_error when the thread
    // or its wake-up channel cannot be made.
    void Coloca();
    // Takes the card away: closes the socket, joins. Safe to call twice.
    void Retira();

    // True while connected to vpcd.
    bool Conectado() const;
    // Waits until vpcd asked this card for its ATR since it was laid (or
    // came back): the reader then reports it present.
    bool EsperaLeitor(std::chrono::milliseconds limite) const;
    // The APDUs received so far, in order.
    std::vector<std::string> Comandos() const;
    // The control codes received so far, in order (the ATR's 4 left out).
    std::vector<int> Controles() const;
    // APDUs refused because the card had not been powered.
    int Recusas() const;

    // Takes this card away and lays `outra` at once, well within pcscd's
    // presence poll: the reader takes the new card for this one.
    void TrocaPor(CartaoVirtual& outra);

    // The answer to one APDU, as the card gives it.
    std::string Responde(std::string_view apdu) const;

private:
    void executa();
    bool serve(int sock);
    bool recebe(int sock, void* buffer, std::size_t tamanho);
    bool envia(int sock, std::string_view payload);
    // False when woken to stop.
    bool espera(std::chrono::milliseconds tempo);

    const Opcoes opcoes_;
    int acorda_ = -1; // eventfd that ends the thread's waits
    std::thread thread_;
    std::atomic<bool> parar_{false};
    std::atomic<bool> conectado_{false};
    std::atomic<bool> atrPedido_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> comandos_;
    std::vector<int> controles_;
    int recusas_ = 0;
    bool energizado_ = false; // the card's thread's own
};

} // namespace zel::teste
