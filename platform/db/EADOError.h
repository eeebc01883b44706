#pragma once
// A database error raised by the connection or a query: the text says what
// could not be done and the driver's reason, never a password.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

namespace zel {

class ZELPLATAFORMA_EXPORT EADOError : public EDatabaseError {
public:
    EADOError(const std::string& message, bool connectionLost, bool timedOut = false);
    ~EADOError() override;
    // The connection was found gone and has been closed: the next use
    // connects again.
    bool connectionLost() const { return lost_; }
    // The server did not answer in time (the deadline passed, or the
    // server ended the statement at its own time-out).
    bool timedOut() const { return timedOut_; }

private:
    bool lost_;
    bool timedOut_;
};

} // namespace zel
