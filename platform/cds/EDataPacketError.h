#pragma once
// A data packet that cannot be read or written: what was wrong and where
// (the byte offset of a binary packet, the line of an XML one).

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

#include <string>

namespace zel {

class ZELPLATAFORMA_EXPORT EDataPacketError : public Exception {
public:
    // message: the whole text; reason: the part after the file's name, for a
    // caller that names the file its own way.
    EDataPacketError(const std::string& message, std::string reason);
    ~EDataPacketError() override;

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

} // namespace zel
