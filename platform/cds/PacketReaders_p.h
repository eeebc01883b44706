#pragma once
// The two decoders behind CdsReader. Each reports a fault as PacketFault,
// whose text says what was wrong and where ("truncated field list at byte
// 212", "line 3: ..."); CdsReader adds the file's name.

#include "platform/cds/DataPacket.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace zel {

struct PacketFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr unsigned char kBinarySignature[4] = {0x96, 0x19, 0xE0, 0xBD};

DataPacket readBinaryPacket(std::string_view bytes);
DataPacket readXmlPacket(std::string_view bytes);

// Record status bits shared by both encodings (RowState in XML).
enum : unsigned {
    kRowOriginal = 0x01,
    kRowDeleted = 0x02,
    kRowInserted = 0x04,
    kRowModified = 0x08,
    kRowUnused = 0x20,
    kRowDetailUpdated = 0x40,
};
// Originals of changed records, deleted records and unused slots are not
// rows of the dataset; everything else (unmodified, inserted, modified) is.
inline bool isCurrentRow(unsigned status) {
    return (status & (kRowOriginal | kRowDeleted | kRowUnused)) == 0;
}

// The name of a base type the packet cannot hold (12 to 15), or nullptr.
inline const char* unsupportedTypeName(unsigned base) {
    switch (base) {
    case 12: return "ADT";
    case 13: return "array";
    case 14: return "nested dataset";
    case 15: return "reference";
    default: return nullptr;
    }
}

} // namespace zel
