#pragma once
// An in-memory pcscd for the component's unit tests: readers, cards laid and
// taken away, a daemon that stops and comes back, failures on demand. It
// behaves as pcsc-lite does where the component depends on it: contexts die
// with the daemon, a status wait returns at a change, a timeout or a cancel
// (a cancel sent while nobody waits is lost, as in pcsc-lite), handles go
// stale when their card goes.

#include "host/wbn/PcscBackend.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zel::teste {

class PcscFalso final : public Pkg_Wbn00738::PcscBackend {
public:
    PcscFalso();

    // The station.
    void DefineServico(bool noAr);
    void DefineLeitores(std::vector<std::string> leitores);
    void ColocaCartao(const std::string& leitor);
    void RetiraCartao(const std::string& leitor);
    // Takes the card away and lays another between two looks of a watcher.
    void TrocaCartao(const std::string& leitor);
    void DefineProtocolo(DWORD protocolo);
    void DefineResposta(std::function<std::string(const std::string& comando)> resposta);
    // The next `vezes` calls named (as in PcscBackend: "EstablishContext",
    // ...) return rv instead of doing their work (SCARD_S_SUCCESS: seems to
    // work but does nothing, as a cancel sent while nobody waits).
    void FalhaProxima(const std::string& chamada, LONG rv, int vezes = 1);
    // While set, a transmit waits (as one to a card that went dead does)
    // until it is cleared.
    void PrendeTransmissao(bool presa);

    // What the component did.
    int Chamadas(const std::string& chamada) const;
    int ContextosVivos() const;
    int CartoesVivos() const;
    int Esperando() const;
    DWORD UltimoTamanhoResposta() const;
    const SCARD_IO_REQUEST* UltimoPci() const;
    // Transmits waiting now.
    int Presas() const;
    // Calls made on a context or card while a transmit on it waited: in
    // pcsc-lite each of them would freeze every PC/SC call of the process.
    int ChamadasNaPresa() const;
    // The initialization of each SCardReconnect, in order.
    std::vector<DWORD> Reconexoes() const;

    LONG EstablishContext(SCARDCONTEXT* context) override;
    LONG ReleaseContext(SCARDCONTEXT context) override;
    LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) override;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override;
    LONG Cancel(SCARDCONTEXT context) override;
    LONG Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) override;
    LONG Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                   DWORD initialization, DWORD* activeProtocol) override;
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override;
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD* answerLength) override;

private:
    struct Leitor {
        bool cartao = false;
        DWORD eventos = 0; // pcsc-lite's per-reader event counter
    };
    struct Contexto {
        bool cancelado = false;
        bool esperando = false;
        bool morto = false; // the daemon that made it stopped
    };
    struct Cartao {
        std::string leitor;
        DWORD eventos; // the reader's counter when connected: stale when it moves
        bool morto;
        SCARDCONTEXT contexto = 0;
        bool preso = false; // its transmit waits
    };

    // Under mutex_: counts the call and takes an injected failure.
    bool falha(const std::string& chamada, LONG* rv);
    LONG contextoValido(SCARDCONTEXT context) const;
    // Counts a call on a context or card that a waiting transmit holds.
    void confere(SCARDCONTEXT context);
    void confereCartao(SCARDHANDLE card);
    DWORD estado(const std::string& leitor) const;
    void mudou();

    mutable std::mutex mutex_;
    std::condition_variable mudanca_;
    bool servico_ = true;
    std::vector<std::string> ordem_;
    std::map<std::string, Leitor> leitores_;
    std::map<SCARDCONTEXT, Contexto> contextos_;
    std::map<SCARDHANDLE, Cartao> cartoes_;
    SCARDCONTEXT proximoContexto_ = 0x1000;
    SCARDHANDLE proximoCartao_ = 0x2000;
    DWORD protocolo_ = SCARD_PROTOCOL_T1;
    std::function<std::string(const std::string&)> resposta_;
    std::map<std::string, std::pair<LONG, int>> falhas_;
    std::map<std::string, int> chamadas_;
    DWORD ultimoTamanho_ = 0;
    const SCARD_IO_REQUEST* ultimoPci_ = nullptr;
    bool prende_ = false;
    int presas_ = 0;
    int naPresa_ = 0;
    std::vector<DWORD> reconexoes_;
};

} // namespace zel::teste
