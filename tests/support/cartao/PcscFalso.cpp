/*
 * Simulates a PC/SC service in memory, so that code using smart cards can be tested without a
 * daemon or a reader. Tests change the service, readers and cards through one set of methods, and
 * the code under test calls the other set, named after the PC/SC functions. Both work on the same
 * tables under mutex_, and changes wake blocked calls through mudanca_. Each reader counts its
 * card events; a handle remembers the count it connected at, which is how a swapped card is
 * noticed. The PC/SC calls first go through falha, which counts them and can make them fail on
 * request.
 */
#include "PcscFalso.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zel::teste {

PcscFalso::PcscFalso() {
    // Until DefineResposta is called, each command that reaches the card succeeds with 90 00 and
    // no data.
    resposta_ = [](const std::string&) { return std::string("\x90\x00", 2); };
}

void PcscFalso::DefineServico(bool noAr) {
    std::lock_guard lock(mutex_);
    servico_ = noAr;
    if (!noAr) {
        // What the daemon made dies with it.
        for (auto& [id, contexto] : contextos_)
            contexto.morto = true;
        for (auto& [id, cartao] : cartoes_)
            cartao.morto = true;
    }
    mudou();
}

void PcscFalso::DefineLeitores(std::vector<std::string> leitores) {
    std::lock_guard lock(mutex_);
    ordem_ = std::move(leitores);
    // Makes sure that each listed name has an entry, which the at() lookups rely on. A known
    // reader keeps its card and event count, and one dropped from the list keeps its entry too.
    for (const auto& nome : ordem_)
        leitores_[nome];
    mudou();
}

void PcscFalso::ColocaCartao(const std::string& leitor) {
    std::lock_guard lock(mutex_);
    auto& l = leitores_[leitor];
    // Laying a card that already lies there is no event, so the count and the open handles stay as
    // they are.
    if (!l.cartao) {
        l.cartao = true;
        ++l.eventos;
    }
    mudou();
}

void PcscFalso::RetiraCartao(const std::string& leitor) {
    std::lock_guard lock(mutex_);
    auto& l = leitores_[leitor];
    if (l.cartao) {
        l.cartao = false;
        ++l.eventos;
    }
    mudou();
}

void PcscFalso::TrocaCartao(const std::string& leitor) {
    std::lock_guard lock(mutex_);
    auto& l = leitores_[leitor];
    l.cartao = true;
    // A removal and an insertion in one step: the reader shows a card before and after, but its
    // count goes, say, from 1 to 3. GetStatusChange sees a change, and handles from before get
    // SCARD_W_REMOVED_CARD.
    l.eventos += 2;
    mudou();
}

void PcscFalso::PrendeTransmissao(bool presa) {
    std::lock_guard lock(mutex_);
    prende_ = presa;
    // Wakes the held Transmit calls, which then find prende_ false and go on.
    mudou();
}

int PcscFalso::Presas() const {
    std::lock_guard lock(mutex_);
    return presas_;
}

int PcscFalso::ChamadasNaPresa() const {
    std::lock_guard lock(mutex_);
    return naPresa_;
}

std::vector<DWORD> PcscFalso::Reconexoes() const {
    std::lock_guard lock(mutex_);
    return reconexoes_;
}

// Counts a call made on a context while one of its cards is held in Transmit. The caller must hold
// mutex_. It runs before falha, so calls that are made to fail count as well.
void PcscFalso::confere(SCARDCONTEXT context) {
    for (const auto& [id, cartao] : cartoes_)
        if (cartao.preso && cartao.contexto == context)
            ++naPresa_;
}

// The same count for calls that name the card handle; an unknown handle adds nothing.
void PcscFalso::confereCartao(SCARDHANDLE card) {
    const auto it = cartoes_.find(card);
    if (it != cartoes_.end() && it->second.preso)
        ++naPresa_;
}

void PcscFalso::DefineProtocolo(DWORD protocolo) {
    std::lock_guard lock(mutex_);
    protocolo_ = protocolo;
}

void PcscFalso::DefineResposta(std::function<std::string(const std::string&)> resposta) {
    std::lock_guard lock(mutex_);
    // Transmit runs this function with mutex_ held, so it must not call back into this object: the
    // mutex is not recursive and the call would deadlock.
    resposta_ = std::move(resposta);
}

void PcscFalso::FalhaProxima(const std::string& chamada, LONG rv, int vezes) {
    std::lock_guard lock(mutex_);
    // A new order replaces the one pending for that call, and zero or less cancels it. With vezes
    // at 2, the next two calls return rv and the third behaves normally.
    if (vezes > 0)
        falhas_[chamada] = {rv, vezes};
    else
        falhas_.erase(chamada);
}

int PcscFalso::Chamadas(const std::string& chamada) const {
    std::lock_guard lock(mutex_);
    // Looked up with find, since operator[] would insert an entry and cannot be used in a const
    // method. Calls that were made to fail are included.
    const auto it = chamadas_.find(chamada);
    return it == chamadas_.end() ? 0 : it->second;
}

int PcscFalso::ContextosVivos() const {
    std::lock_guard lock(mutex_);
    // Contexts that died with the service count until they are released, so a test can see whether
    // its code released them all.
    return static_cast<int>(contextos_.size());
}

int PcscFalso::CartoesVivos() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(cartoes_.size());
}

int PcscFalso::Esperando() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(contextos_.begin(), contextos_.end(),
                                          [](const auto& c) { return c.second.esperando; }));
}

DWORD PcscFalso::UltimoTamanhoResposta() const {
    std::lock_guard lock(mutex_);
    return ultimoTamanho_;
}

const SCARD_IO_REQUEST* PcscFalso::UltimoPci() const {
    std::lock_guard lock(mutex_);
    return ultimoPci_;
}

// Called with mutex_ held at the start of each PC/SC call. True means that rv has been set and the
// caller must return it without doing its work; otherwise rv is left alone.
bool PcscFalso::falha(const std::string& chamada, LONG* rv) {
    ++chamadas_[chamada];
    const auto it = falhas_.find(chamada);
    if (it == falhas_.end())
        return false;
    *rv = it->second.first;
    // The last ordered failure removes the entry, so the next call goes through.
    if (--it->second.second <= 0)
        falhas_.erase(it);
    return true;
}

LONG PcscFalso::contextoValido(SCARDCONTEXT context) const {
    // The service is checked first: while it is down every context gets SCARD_E_NO_SERVICE, and
    // once it is back the old ones get SCARD_E_INVALID_HANDLE.
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    const auto it = contextos_.find(context);
    if (it == contextos_.end() || it->second.morto)
        return SCARD_E_INVALID_HANDLE;
    return SCARD_S_SUCCESS;
}

DWORD PcscFalso::estado(const std::string& leitor) const {
    if (std::find(ordem_.begin(), ordem_.end(), leitor) == ordem_.end())
        return SCARD_STATE_UNKNOWN;
    const Leitor& l = leitores_.at(leitor);
    // The event count sits in the upper 16 bits: a card present after 3 events gives 0x00030020.
    // Two states with a card in place thus still differ when it was swapped in between.
    return (l.cartao ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY) | (l.eventos << 16);
}

// Wakes all waiters, because GetStatusChange and Transmit share the condition variable and wait
// for different things; each checks its own condition again.
void PcscFalso::mudou() { mudanca_.notify_all(); }

LONG PcscFalso::EstablishContext(SCARDCONTEXT* context) {
    std::lock_guard lock(mutex_);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("EstablishContext", &rv))
        return rv;
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    *context = ++proximoContexto_;
    // The numbers count upwards, so a released context is not mistaken for a newer one.
    contextos_[*context] = Contexto{};
    return SCARD_S_SUCCESS;
}

LONG PcscFalso::ReleaseContext(SCARDCONTEXT context) {
    std::lock_guard lock(mutex_);
    confere(context);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("ReleaseContext", &rv))
        return rv;
    const auto it = contextos_.find(context);
    if (it == contextos_.end())
        return SCARD_E_INVALID_HANDLE;
    const bool morto = it->second.morto;
    // Erased even when the service is down or the context is dead: the return value reports that,
    // but the context no longer counts as alive. A failure ordered through FalhaProxima returns
    // earlier and leaves it in place.
    contextos_.erase(it);
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    return morto ? SCARD_E_INVALID_HANDLE : SCARD_S_SUCCESS;
}

LONG PcscFalso::ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) {
    std::lock_guard lock(mutex_);
    confere(context);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("ListReaders", &rv))
        return rv;
    if ((rv = contextoValido(context)) != SCARD_S_SUCCESS)
        return rv;
    // An empty list is reported as an error code, and readers is left untouched.
    if (ordem_.empty())
        return SCARD_E_NO_READERS_AVAILABLE;
    *readers = ordem_;
    return SCARD_S_SUCCESS;
}

LONG PcscFalso::GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                                DWORD count) {
    std::unique_lock lock(mutex_);
    confere(context);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("GetStatusChange", &rv))
        return rv;
    if ((rv = contextoValido(context)) != SCARD_S_SUCCESS)
        return rv;
    if (count != 1)
        return SCARD_E_INVALID_PARAMETER;
    const std::string leitor = states[0].szReader;
    Contexto& contexto = contextos_.at(context);
    // A cancel ends just the wait it was meant for, so a flag left from an earlier one must not
    // end this wait.
    contexto.cancelado = false;
    contexto.esperando = true;
    // Fixed once, so that wake-ups for other readers or contexts do not prolong the wait.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked again after each wake-up, since the service may have stopped while the lock was
        // released.
        if ((rv = contextoValido(context)) != SCARD_S_SUCCESS)
            break;
        if (contexto.cancelado) {
            rv = SCARD_E_CANCELLED;
            break;
        }
        const DWORD atual = estado(leitor);
        // Callers usually hand back the last dwEventState, which carries the CHANGED bit; left in,
        // it would make each comparison look like a change.
        const DWORD conhecido = states[0].dwCurrentState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        // SCARD_STATE_UNAWARE asks for the present state and returns at once. Otherwise any
        // difference counts, including the event count or a reader that is no longer listed.
        if (conhecido == SCARD_STATE_UNAWARE || atual != conhecido) {
            states[0].dwEventState = atual | SCARD_STATE_CHANGED;
            rv = SCARD_S_SUCCESS;
            break;
        }
        if (timeoutMs == INFINITE) {
            mudanca_.wait(lock);
        } else if (mudanca_.wait_until(lock, prazo) == std::cv_status::timeout) {
            states[0].dwEventState = states[0].dwCurrentState;
            rv = SCARD_E_TIMEOUT;
            break;
        }
    }
    // The context may have died, never been released: it is still there.
    contexto.esperando = false;
    return rv;
}

LONG PcscFalso::Cancel(SCARDCONTEXT context) {
    std::lock_guard lock(mutex_);
    confere(context);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("Cancel", &rv))
        return rv;
    if ((rv = contextoValido(context)) != SCARD_S_SUCCESS)
        return rv;
    Contexto& contexto = contextos_.at(context);
    if (contexto.esperando) // lost when nobody waits, as in pcsc-lite
        contexto.cancelado = true;
    mudou();
    return SCARD_S_SUCCESS;
}

LONG PcscFalso::Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                        DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) {
    std::lock_guard lock(mutex_);
    confere(context);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("Connect", &rv))
        return rv;
    if ((rv = contextoValido(context)) != SCARD_S_SUCCESS)
        return rv;
    // At least one preferred protocol must be the one set by DefineProtocolo; that one is then
    // reported as active.
    if (shareMode != SCARD_SHARE_SHARED || !(preferredProtocols & protocolo_))
        return SCARD_E_INVALID_PARAMETER;
    if (std::find(ordem_.begin(), ordem_.end(), reader) == ordem_.end())
        return SCARD_E_UNKNOWN_READER;
    const Leitor& l = leitores_.at(reader);
    if (!l.cartao)
        return SCARD_E_NO_SMARTCARD;
    *card = ++proximoCartao_;
    // Remembers the event count of this moment. Transmit compares it with the reader's, so the
    // handle stops working once the card is removed or swapped.
    cartoes_[*card] = Cartao{reader, l.eventos, false, context};
    *activeProtocol = protocolo_;
    return SCARD_S_SUCCESS;
}

LONG PcscFalso::Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                          DWORD initialization, DWORD* activeProtocol) {
    std::lock_guard lock(mutex_);
    confereCartao(card);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("Reconnect", &rv))
        return rv;
    // Recorded before the checks, so Reconexoes also lists attempts that fail below, but not those
    // failed through falha.
    reconexoes_.push_back(initialization);
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    const auto it = cartoes_.find(card);
    if (it == cartoes_.end() || it->second.morto)
        return SCARD_E_INVALID_HANDLE;
    if (shareMode != SCARD_SHARE_SHARED || !(preferredProtocols & protocolo_))
        return SCARD_E_INVALID_PARAMETER;
    const Leitor& l = leitores_.at(it->second.leitor);
    if (!l.cartao)
        return SCARD_E_NO_SMARTCARD;
    // Takes over the present event count, which makes the handle valid for the card now in the
    // reader. After a swap from 1 to 3, Transmit fails until this sets it to 3.
    it->second.eventos = l.eventos;
    *activeProtocol = protocolo_;
    return SCARD_S_SUCCESS;
}

LONG PcscFalso::Disconnect(SCARDHANDLE card, DWORD disposition) {
    std::lock_guard lock(mutex_);
    confereCartao(card);
    LONG rv = SCARD_S_SUCCESS;
    if (falha("Disconnect", &rv))
        return rv;
    (void)disposition;
    const auto it = cartoes_.find(card);
    if (it == cartoes_.end())
        return SCARD_E_INVALID_HANDLE;
    const bool morto = it->second.morto;
    // As with contexts, the handle is gone even when an error is returned, and CartoesVivos drops
    // by one.
    cartoes_.erase(it);
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    return morto ? SCARD_E_INVALID_HANDLE : SCARD_S_SUCCESS;
}

LONG PcscFalso::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* command,
                         DWORD commandLength, BYTE* answer, DWORD* answerLength) {
    std::unique_lock lock(mutex_);
    confereCartao(card);
    // An unknown handle is not held; it goes on to get its error.
    if (prende_ && cartoes_.count(card)) {
        ++presas_;
        cartoes_[card].preso = true;
        // The wait releases mutex_, so other calls can run meanwhile and be counted by confere and
        // confereCartao while preso is set.
        mudanca_.wait(lock, [this] { return !prende_; });
        cartoes_[card].preso = false;
        --presas_;
    }
    ultimoPci_ = sendPci;
    // On entry this is the size of the caller's buffer. It is noted before any failure, so a test
    // can check it even for a call that did not succeed.
    ultimoTamanho_ = *answerLength;
    LONG rv = SCARD_S_SUCCESS;
    if (falha("Transmit", &rv))
        return rv;
    // Checked after the hold, so a service stopped or a card taken away in the meantime decides
    // the result.
    if (!servico_)
        return SCARD_E_NO_SERVICE;
    const auto it = cartoes_.find(card);
    if (it == cartoes_.end() || it->second.morto)
        return SCARD_E_INVALID_HANDLE;
    const Leitor& l = leitores_.at(it->second.leitor);
    if (!l.cartao || l.eventos != it->second.eventos)
        return SCARD_W_REMOVED_CARD;
    const std::string resposta =
        resposta_(std::string(reinterpret_cast<const char*>(command), commandLength));
    // When the answer does not fit, nothing is copied and the caller's length stays as it was.
    if (resposta.size() > *answerLength)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(answer, resposta.data(), resposta.size());
    *answerLength = static_cast<DWORD>(resposta.size());
    return SCARD_S_SUCCESS;
}

} // namespace zel::teste
