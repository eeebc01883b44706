/*
 * Passes the text to EDatabaseError and keeps the lost flag callers read.
 */
#include "platform/db/EADOError.h"

namespace zel {

EADOError::EADOError(const std::string& message, bool connectionLost)
    : EDatabaseError(message), lost_(connectionLost) {}
EADOError::~EADOError() = default;

} // namespace zel
