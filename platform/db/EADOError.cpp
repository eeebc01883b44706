/*
 * Carries an error's text with two fixed flags: connection lost, and timed out.
 */
#include "platform/db/EADOError.h"

namespace zel {

EADOError::EADOError(const std::string& message, bool connectionLost, bool timedOut)
    : EDatabaseError(message), lost_(connectionLost), timedOut_(timedOut) {}
EADOError::~EADOError() = default;

} // namespace zel
