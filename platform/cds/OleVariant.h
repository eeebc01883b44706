#pragma once
// The opaque variant that the data module's functions return: empty, a text
// (an error text or a comanda), or a data packet.

#include "zelplataforma_export.h"
#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"

#include <string>
#include <variant>

namespace zel {

class ZELPLATAFORMA_EXPORT OleVariant {
public:
    OleVariant() = default;
    OleVariant(std::string text) : v_(std::move(text)) {}
    OleVariant(const char* text) : v_(std::string(text)) {}
    OleVariant(DataPacket packet) : v_(std::move(packet)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isPacket() const { return std::holds_alternative<DataPacket>(v_); }

    // The text of a text variant, "" for an empty one; a packet is an error.
    std::string AsString() const;
    // The packet of a packet variant; anything else is an error.
    const DataPacket& AsPacket() const;

private:
    std::variant<std::monostate, std::string, DataPacket> v_;
};

} // namespace zel
