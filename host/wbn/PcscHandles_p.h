#pragma once
// Owners of the two pcsc-lite handles the card reader component holds: a
// context and a card connection. Each frees its handle in its destructor,
// on the thread that owns it; move-only, so that a handle has one owner.
//
// pcsc-lite takes a context's lock under its library-wide one for every call
// on that context: a release from a thread other than the one blocked in a
// call on the same context would freeze every PC/SC call of the process. So
// an owner is destroyed only on the thread that made its calls. Once the
// process has begun to exit nothing is freed: pcsc-lite's own clean-up may
// already have run, and the daemon drops what a dead client left.

#include "host/wbn/PcscBackend.h"

#include <memory>
#include <string>
#include <utility>

namespace Pkg_Wbn00738 {

// True from the start of the process's exit (atexit) on. Arm() registers the
// handler; it is called before the first thread that may outlive its caller
// is started, so that the handler runs before the statics built earlier are
// destroyed.
class PcscExit {
public:
    static void Arm();
    static bool Exiting();
};

class PcscContext {
public:
    PcscContext() = default;
    explicit PcscContext(std::shared_ptr<PcscBackend> backend) : backend_(std::move(backend)) {}
    ~PcscContext() { Release(); }

    PcscContext(PcscContext&& o) noexcept
        : backend_(std::move(o.backend_)), context_(o.context_), valid_(std::exchange(o.valid_, false)) {}
    PcscContext& operator=(PcscContext&& o) noexcept {
        if (this != &o) {
            Release();
            backend_ = std::move(o.backend_);
            context_ = o.context_;
            valid_ = std::exchange(o.valid_, false);
        }
        return *this;
    }
    PcscContext(const PcscContext&) = delete;
    PcscContext& operator=(const PcscContext&) = delete;

    // A new context in the system scope, the one held before let go first.
    LONG Establish() {
        Release();
        SCARDCONTEXT fresh = 0;
        const LONG rv = backend_->EstablishContext(&fresh);
        if (rv == SCARD_S_SUCCESS) {
            context_ = fresh;
            valid_ = true;
        }
        return rv;
    }

    void Release() noexcept {
        if (!std::exchange(valid_, false) || PcscExit::Exiting())
            return;
        // Nothing to do about a context the daemon no longer knows.
        (void)backend_->ReleaseContext(context_);
    }

    bool Valid() const { return valid_; }
    SCARDCONTEXT Get() const { return context_; }
    PcscBackend& Backend() const { return *backend_; }
    const std::shared_ptr<PcscBackend>& SharedBackend() const { return backend_; }

private:
    std::shared_ptr<PcscBackend> backend_;
    SCARDCONTEXT context_ = 0;
    bool valid_ = false;
};

class PcscCard {
public:
    PcscCard() = default;
    ~PcscCard() { Release(); }

    PcscCard(PcscCard&& o) noexcept
        : backend_(std::move(o.backend_)), card_(o.card_), protocol_(o.protocol_),
          valid_(std::exchange(o.valid_, false)) {}
    PcscCard& operator=(PcscCard&& o) noexcept {
        if (this != &o) {
            Release();
            backend_ = std::move(o.backend_);
            card_ = o.card_;
            protocol_ = o.protocol_;
            valid_ = std::exchange(o.valid_, false);
        }
        return *this;
    }
    PcscCard(const PcscCard&) = delete;
    PcscCard& operator=(const PcscCard&) = delete;

    // Connects on `context` to the card on `reader`, the card held before
    // let go first.
    LONG Connect(const PcscContext& context, const std::string& reader, DWORD shareMode,
                 DWORD protocols) {
        Release();
        SCARDHANDLE handle = 0;
        DWORD active = 0;
        const LONG rv =
            context.Backend().Connect(context.Get(), reader, shareMode, protocols, &handle, &active);
        if (rv == SCARD_S_SUCCESS) {
            backend_ = context.SharedBackend();
            card_ = handle;
            protocol_ = active;
            valid_ = true;
        }
        return rv;
    }

    LONG Reconnect(DWORD shareMode, DWORD protocols, DWORD initialization) {
        DWORD active = 0;
        const LONG rv = backend_->Reconnect(card_, shareMode, protocols, initialization, &active);
        if (rv == SCARD_S_SUCCESS)
            protocol_ = active;
        return rv;
    }

    // The card is left as it is: the next application finds it powered.
    void Release() noexcept {
        if (!std::exchange(valid_, false) || PcscExit::Exiting())
            return;
        // The card, or the daemon, may be gone already: the handle is dropped
        // whatever the answer.
        (void)backend_->Disconnect(card_, SCARD_LEAVE_CARD);
    }

    bool Valid() const { return valid_; }
    SCARDHANDLE Get() const { return card_; }
    DWORD Protocol() const { return protocol_; }
    PcscBackend& Backend() const { return *backend_; }

private:
    std::shared_ptr<PcscBackend> backend_;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool valid_ = false;
};

} // namespace Pkg_Wbn00738
