/*
 * Plays a card on a background thread that connects to the loopback port, answers length-prefixed
 * messages and reconnects according to its options. Coloca starts the thread in executa, which
 * makes the connection and hands it to serve; serve reads through recebe, decides, and writes
 * through envia. Retira sets parar_ and writes to the eventfd acorda_, which the blocking waits
 * poll too, so the join is quick. The atomics carry state to the caller, while mutex_ guards the
 * recorded commands, control codes and refusals.
 */
#include "cartao/CartaoVirtual.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace zel::teste {

namespace {

using namespace std::chrono_literals;

constexpr unsigned char kCtrlDesliga = 0;
constexpr unsigned char kCtrlLiga = 1;
constexpr unsigned char kCtrlReinicia = 2;
constexpr unsigned char kCtrlAtr = 4;
// The length is given because the bytes contain zeros: built from the bare literal, the string
// would end after FF CA.
const std::string kGetData("\xFF\xCA\x00\x00\x00", 5);
const std::string kSucesso("\x90\x00", 2);
const std::string kInsNaoSuportada("\x6D\x00", 2);

int digitoHex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const std::string CartaoVirtual::kLixo("\x13\x37\xC0\xDE\x00\xFF\x5A", 7);

const std::string& CartaoVirtual::Atr() {
    static const std::string atr = DeHex("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A");
    return atr;
}

std::string CartaoVirtual::DeHex(std::string_view hex) {
    std::string bytes;
    // The high digit waiting for its partner, or -1 between bytes. For "4A" it holds 4 until A
    // (10) comes, giving 4 * 16 + 10 = 74. Separators are skipped without touching it, so "4 A"
    // gives the same byte.
    int alto = -1;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        if (c == ' ' || c == ':')
            continue;
        const int d = digitoHex(c);
        if (d < 0)
            throw std::invalid_argument("not a hex digit at position " + std::to_string(i + 1) +
                                        ": '" + std::string(1, c) + "'");
        if (alto < 0) {
            alto = d;
        } else {
            bytes.push_back(static_cast<char>(alto * 16 + d));
            alto = -1;
        }
    }
    // A digit is left without a partner: "04A" ends here with alto at 10.
    if (alto >= 0)
        throw std::invalid_argument("an odd number of hex digits");
    return bytes;
}

std::string CartaoVirtual::ParaHex(std::string_view bytes) {
    static const char digitos[] = "0123456789ABCDEF";
    std::string hex;
    for (const char b : bytes) {
        // char may be signed; without the cast a byte such as A1 could turn negative and index
        // outside digitos. As unsigned it gives 10 and 1, hence "A1".
        const auto u = static_cast<unsigned char>(b);
        hex.push_back(digitos[u >> 4]);
        hex.push_back(digitos[u & 0x0F]);
    }
    return hex;
}

CartaoVirtual::Opcoes CartaoVirtual::ComUid(std::string_view uidHex, std::uint16_t porta) {
    Opcoes opcoes;
    opcoes.uid = DeHex(uidHex);
    opcoes.porta = porta;
    return opcoes;
}

CartaoVirtual::CartaoVirtual(Opcoes opcoes) : opcoes_(std::move(opcoes)) {
    // vpcd's length field has two bytes.
    if (opcoes_.uid.size() + kSucesso.size() > 0xFFFF || opcoes_.dada.size() > 0xFFFF)
        throw std::invalid_argument("a card's answer holds at most 65535 bytes");
}

CartaoVirtual::~CartaoVirtual() {
    Retira();
    if (acorda_ >= 0)
        ::close(acorda_);
}

void CartaoVirtual::Coloca() {
    // The thread stays joinable even after executa has ended by itself, as with volta off, so
    // Retira must come before the card can be laid again.
    if (thread_.joinable())
        return;
    if (acorda_ < 0) {
        acorda_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (acorda_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot make the card's eventfd");
    }
    // Reset before the thread starts: a parar_ left from the last Retira would end executa at
    // once, and an old atrPedido_ would satisfy EsperaLeitor too early.
    parar_ = false;
    atrPedido_ = false;
    thread_ = std::thread([this] { executa(); });
}

void CartaoVirtual::Retira() {
    if (!thread_.joinable())
        return;
    // Set before the write, so that a thread woken by the eventfd already finds the flag.
    parar_ = true;
    const std::uint64_t um = 1;
    // An eventfd write only fails when its counter is full, which a counter
    // drained below never is.
    (void)!::write(acorda_, &um, sizeof um);
    thread_.join();
    // Drained only after the join, so that the thread cannot miss the wake-up, and so that the
    // waits after the next Coloca do not return at once.
    std::uint64_t lixo = 0;
    (void)!::read(acorda_, &lixo, sizeof lixo);
}

bool CartaoVirtual::Conectado() const { return conectado_; }

bool CartaoVirtual::EsperaLeitor(std::chrono::milliseconds limite) const {
    const auto fim = std::chrono::steady_clock::now() + limite;
    // The flag is tested before the deadline, so a zero limit still succeeds when the ATR has
    // already been sent.
    while (!atrPedido_) {
        if (std::chrono::steady_clock::now() >= fim)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<std::string> CartaoVirtual::Comandos() const {
    std::lock_guard lock(mutex_);
    return comandos_;
}

std::vector<int> CartaoVirtual::Controles() const {
    std::lock_guard lock(mutex_);
    return controles_;
}

int CartaoVirtual::Recusas() const {
    std::lock_guard lock(mutex_);
    return recusas_;
}

void CartaoVirtual::TrocaPor(CartaoVirtual& outra) {
    Retira();
    outra.Coloca();
}

std::string CartaoVirtual::Responde(std::string_view apdu) const {
    // The whole APDU must match: FF CA 01 00 00 differs in one byte and gets 6D 00. The configured
    // answer therefore applies to this one command.
    if (apdu != kGetData)
        return kInsNaoSuportada;
    switch (opcoes_.resposta) {
    case Resposta::Identificador: return opcoes_.uid + kSucesso;
    case Resposta::Dada: return opcoes_.dada;
    case Resposta::Vazia: return {};
    case Resposta::Lixo: return kLixo;
    // serve holds the command before asking for an answer in this mode, so this case serves direct
    // callers.
    case Resposta::Nenhuma: return {};
    }
    return kInsNaoSuportada;
}

bool CartaoVirtual::espera(std::chrono::milliseconds tempo) {
    // The eventfd is polled but not read here, so it stays readable and ends later waits as well
    // until Retira drains it.
    pollfd pfd{acorda_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(tempo.count()));
    return !(r > 0 || parar_);
}

void CartaoVirtual::executa() {
    bool primeira = true;
    bool recusou = false;
    while (!parar_) {
        // primeira turns false only once a connection succeeds, so failed attempts are repeated
        // even with volta off. After that, volta decides, except that a refusal leads to a new
        // connection in either case.
        if (!primeira && !recusou && !opcoes_.volta)
            break;
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (sock < 0) {
            if (!espera(100ms))
                break;
            continue;
        }
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_port = htons(opcoes_.porta);
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
            // vpcd not listening yet (pcscd still starting): try again.
            ::close(sock);
            if (!espera(100ms))
                break;
            continue;
        }
        primeira = false;
        // Cleared around each connection, so EsperaLeitor speaks of the present one and not of an
        // ATR sent on an earlier one.
        atrPedido_ = false;
        conectado_ = true;
        recusou = serve(sock);
        conectado_ = false;
        atrPedido_ = false;
        ::close(sock);
        // A refused command: lay itself again at once, still unpowered.
        if (!recusou && !espera(100ms))
            break;
    }
}

// Answers the reader until it hangs up or the card is taken away; true when
// the card hung up itself on a command it was not powered for.
bool CartaoVirtual::serve(int sock) {
    // Reset for each connection: power given before a refusal or a drop does not carry over.
    energizado_ = false; // a card just laid has not been powered yet
    std::string payload;
    while (!parar_) {
        unsigned char cabeca[2];
        if (!recebe(sock, cabeca, sizeof cabeca))
            return false;
        // High byte first: 01 03 means 1 * 256 + 3 = 259 bytes.
        const std::size_t tamanho = (std::size_t{cabeca[0]} << 8) | cabeca[1];
        payload.assign(tamanho, '\0');
        if (tamanho && !recebe(sock, payload.data(), tamanho))
            return false;
        if (tamanho == 1) {
            const auto codigo = static_cast<unsigned char>(payload[0]);
            if (codigo == kCtrlAtr) {
                if (!envia(sock, Atr()))
                    return false;
                // Set after the send, so that EsperaLeitor does not report a reader whose ATR
                // answer failed to go out.
                atrPedido_ = true;
                continue;
            }
            if (codigo == kCtrlLiga || codigo == kCtrlReinicia)
                energizado_ = true;
            else if (codigo == kCtrlDesliga)
                energizado_ = false;
            std::lock_guard lock(mutex_);
            controles_.push_back(codigo);
            continue; // power off, power on and reset need no answer
        }
        if (tamanho == 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the power check, so Comandos lists refused APDUs too.
            comandos_.push_back(payload);
            if (opcoes_.exigeEnergia && !energizado_) {
                ++recusas_;
                return true;
            }
        }
        if (opcoes_.resposta == Resposta::Nenhuma) {
            // Any APDU is held in this mode, not just GET DATA. The 24 hours are 86400000 ms,
            // which fits the int that poll takes; Retira cuts the wait short.
            espera(std::chrono::hours(24));
            return false;
        }
        if (opcoes_.atraso.count() > 0 && !espera(opcoes_.atraso))
            return false;
        if (!envia(sock, Responde(payload)))
            return false;
    }
    return false;
}

bool CartaoVirtual::recebe(int sock, void* buffer, std::size_t tamanho) {
    auto* p = static_cast<char*>(buffer);
    while (tamanho > 0) {
        // Watching both descriptors lets the read block without a timeout and still end when
        // Retira writes to the eventfd.
        pollfd pfds[2] = {{sock, POLLIN, 0}, {acorda_, POLLIN, 0}};
        if (::poll(pfds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (pfds[1].revents || parar_)
            return false;
        const ssize_t n = ::recv(sock, p, tamanho, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the reader hung up
        // TCP may deliver a message in pieces, so the loop goes on until the requested count is
        // complete.
        p += n;
        tamanho -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CartaoVirtual::envia(int sock, std::string_view payload) {
    std::string mensagem;
    mensagem.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
    mensagem.push_back(static_cast<char>(payload.size() & 0xFF));
    // Length and payload go out from one buffer; a 1000-byte answer starts with 03 E8.
    mensagem.append(payload);
    std::size_t enviado = 0;
    while (enviado < mensagem.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t n = ::send(sock, mensagem.data() + enviado, mensagem.size() - enviado,
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        enviado += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace zel::teste
