/*
 * Builds the packet exception: Exception gets the message, the object keeps the reason.
 */
#include "platform/cds/EDataPacketError.h"

namespace zel {

EDataPacketError::EDataPacketError(const std::string& message, std::string reason)
    : Exception(message), reason_(std::move(reason)) {}

EDataPacketError::~EDataPacketError() = default;

} // namespace zel
