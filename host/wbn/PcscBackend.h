#pragma once
// The calls of the card reader component into pcsc-lite, one virtual per
// SCard* call it makes, so that tests can put a reader of their own behind
// the component or make a call fail. The real pcsc-lite is the default.
//
// A backend is called from the component's thread, its watcher thread and
// its read threads at once (each with a context of its own, SCardCancel
// aside): an implementation must be safe for that, as pcsc-lite is.

#include "pkg_wbn00738_export.h"
#include "platform/core/Exception.h"

#include <winscard.h>

#include <memory>
#include <string>
#include <vector>

namespace Pkg_Wbn00738 {

class PKG_WBN00738_EXPORT PcscBackend {
public:
    virtual ~PcscBackend();

    // SCardEstablishContext in the system scope.
    virtual LONG EstablishContext(SCARDCONTEXT* context) = 0;
    virtual LONG ReleaseContext(SCARDCONTEXT context) = 0;
    // SCardListReaders: the names of the readers, in pcscd's order.
    virtual LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>* readers) = 0;
    virtual LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs,
                                 SCARD_READERSTATE* states, DWORD count) = 0;
    virtual LONG Cancel(SCARDCONTEXT context) = 0;
    virtual LONG Connect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                         DWORD preferredProtocols, SCARDHANDLE* card,
                         DWORD* activeProtocol) = 0;
    virtual LONG Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                           DWORD initialization, DWORD* activeProtocol) = 0;
    virtual LONG Disconnect(SCARDHANDLE card, DWORD disposition) = 0;
    // SCardTransmit: *answerLength holds the buffer's size on entry and the
    // answer's length on return.
    virtual LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                          const BYTE* command, DWORD commandLength, BYTE* answer,
                          DWORD* answerLength) = 0;

    // The real pcsc-lite, shared by every component that is given no backend.
    static std::shared_ptr<PcscBackend> PcscLite();

    // The backend of components that are given none: pcsc-lite unless a
    // test put its own here. Returns the previous one; null restores pcsc-lite.
    static std::shared_ptr<PcscBackend> Default();
    static std::shared_ptr<PcscBackend> SetDefault(std::shared_ptr<PcscBackend> backend);
};

// pcsc_stringify_error's text for a result, with its code:
// "Card was removed. (0x80100069)".
PKG_WBN00738_EXPORT std::string PcscErrorText(LONG result);

} // namespace Pkg_Wbn00738
