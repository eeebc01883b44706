#include "platform/core/Exception.h"

namespace zel {

Exception::Exception(const std::string& message) : std::runtime_error(message) {}
Exception::Exception(const std::string& message, const std::string& detail)
    : std::runtime_error(message), detail_(detail) {}
Exception::~Exception() = default;

EAbort::EAbort() : Exception("Operation aborted") {}
EAbort::~EAbort() = default;

void Abort() { throw EAbort(); }

EDatabaseError::~EDatabaseError() = default;
EConvertError::~EConvertError() = default;

} // namespace zel
