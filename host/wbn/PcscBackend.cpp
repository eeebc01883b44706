/*
 * Forwards the card reader calls to pcsc-lite and decides which backend a component gets by
 * default. PcscLiteBackend passes arguments and result codes straight through, except in
 * ListReaders, which turns pcsc-lite's buffer into a vector. Default() prefers the backend stored
 * by SetDefault and otherwise gives the shared PcscLite() object. The choice is read at each
 * Default() call, so whoever already holds a backend keeps it.
 */
#include "host/wbn/PcscBackend.h"

#include <algorithm>
#include <cstdio>

namespace Pkg_Wbn00738 {

namespace {

class PcscLiteBackend final : public PcscBackend {
public:
    LONG EstablishContext(SCARDCONTEXT* context) override {
        return SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, context);
    }

    LONG ReleaseContext(SCARDCONTEXT context) override { return SCardReleaseContext(context); }

    LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) override {
        readers->clear();
        // A reader plugged in between the size query and the fetch makes the
        // buffer short: ask again a few times before giving up.
        LONG rv = SCARD_E_INSUFFICIENT_BUFFER;
        // Only a short buffer at the fetch leads to another attempt. Any other failure ends the
        // loop and is returned with readers still empty.
        for (int attempt = 0; attempt < 3 && rv == SCARD_E_INSUFFICIENT_BUFFER; ++attempt) {
            DWORD length = 0;
            rv = SCardListReaders(context, nullptr, nullptr, &length);
            if (rv != SCARD_S_SUCCESS)
                return rv;
            // The extra zero byte keeps the last name terminated.
            std::vector<char> names(length + 1, '\0');
            rv = SCardListReaders(context, nullptr, names.data(), &length);
            if (rv != SCARD_S_SUCCESS)
                continue;
            // A multi-string: names ended by NUL, the list by an empty name.
            const char* end = names.data() + std::min<std::size_t>(length, names.size());
            // "A\0B\0\0" yields "A" and "B", then stops at the empty name; the bound also stops a
            // list that lacks one.
            for (const char* p = names.data(); p < end && *p;) {
                std::string name(p);
                p += name.size() + 1;
                readers->push_back(std::move(name));
            }
        }
        return rv;
    }

    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override {
        return SCardGetStatusChange(context, timeoutMs, states, count);
    }

    // Meant to be called from another thread: it ends a GetStatusChange blocked on the same
    // context.
    LONG Cancel(SCARDCONTEXT context) override { return SCardCancel(context); }

    LONG Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) override {
        return SCardConnect(context, reader.c_str(), shareMode, preferredProtocols, card,
                            activeProtocol);
    }

    LONG Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                   DWORD initialization, DWORD* activeProtocol) override {
        return SCardReconnect(card, shareMode, preferredProtocols, initialization,
                              activeProtocol);
    }

    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override {
        return SCardDisconnect(card, disposition);
    }

    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD* answerLength) override {
        // The null is the receive-side protocol header, which is not wanted.
        return SCardTransmit(card, sendPci, command, commandLength, nullptr, answer,
                             answerLength);
    }
};

} // namespace

PcscBackend::~PcscBackend() = default;

// The backend has no state of its own, so a single object, made at the first call, serves
// everyone.
std::shared_ptr<PcscBackend> PcscBackend::PcscLite() {
    static const auto backend = std::make_shared<PcscLiteBackend>();
    return backend;
}

std::string PcscErrorText(LONG result) {
    char code[24];
    // LONG can be 64 bits wide; the mask keeps the low 32, so the code has eight digits and the 13
    // characters fit the buffer.
    std::snprintf(code, sizeof code, " (0x%08lX)", static_cast<unsigned long>(result) & 0xFFFFFFFFul);
    return std::string(pcsc_stringify_error(result)) + code;
}

} // namespace Pkg_Wbn00738

namespace Pkg_Wbn00738 {
namespace {
// A local static is built at first use, so it is ready even for calls made during static
// initialization.
std::shared_ptr<PcscBackend>& chosenDefault() {
    static std::shared_ptr<PcscBackend> b;
    return b;
}
} // namespace

std::shared_ptr<PcscBackend> PcscBackend::Default() {
    auto b = chosenDefault();
    return b ? b : PcscLite();
}

std::shared_ptr<PcscBackend> PcscBackend::SetDefault(std::shared_ptr<PcscBackend> backend) {
    // Null when nothing had been set, not the pcsc-lite object; handing the result back to
    // SetDefault restores exactly the earlier state.
    auto previous = chosenDefault();
    chosenDefault() = std::move(backend);
    return previous;
}

} // namespace Pkg_Wbn00738
