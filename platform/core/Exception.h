#pragma once
// The platform's exception classes. They cross library boundaries (thrown in
// one shared library, caught in another), so they keep default visibility.

#include <stdexcept>
#include <string>

#include "zelplataforma_export.h"

namespace zel {

// Any error of the platform or the module: its text is what the operator sees.
// Texts are Windows-1252 bytes, like every text inside the module.
class ZELPLATAFORMA_EXPORT Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    // message says, in the operator's language, what could not be done and
    // what to do next; detail is the technical cause (a driver's text, a
    // path, an error code), which the message box keeps behind its details
    // button and the system journal records.
    Exception(const std::string& message, const std::string& detail);
    ~Exception() override;

    // The technical cause; empty when the message says all.
    const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

// The silent abort: ends the operation and every operation that started it,
// and the dialog's event dispatch swallows it without a word.
class ZELPLATAFORMA_EXPORT EAbort : public Exception {
public:
    EAbort();
    ~EAbort() override;
};

[[noreturn]] ZELPLATAFORMA_EXPORT void Abort();

// The database toolkit's error for a field a dataset does not have.
class ZELPLATAFORMA_EXPORT EDatabaseError : public Exception {
public:
    using Exception::Exception;
    ~EDatabaseError() override;
};

// A value that does not convert to the type it is read as.
class ZELPLATAFORMA_EXPORT EConvertError : public Exception {
public:
    using Exception::Exception;
    ~EConvertError() override;
};

} // namespace zel
