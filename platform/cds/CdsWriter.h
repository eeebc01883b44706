#pragma once
// Writes a data packet in either encoding, for the tools and the tests.
// CdsReader reads what this writes back to the same packet; in XML that
// holds for the packets XML can carry (varying strings and bytes, the length
// prefixes that their widths imply, times to the millisecond).

#include "zelplataforma_export.h"
#include "platform/cds/CdsReader.h"
#include "platform/cds/DataPacket.h"
#include "platform/cds/EDataPacketError.h"

#include <string>

namespace zel {

class ZELPLATAFORMA_EXPORT CdsWriter {
public:
    // The packet's bytes; a packet the encoding cannot carry (a value longer
    // than its length prefix holds, a control character in XML, ...) is an
    // EDataPacketError that names the field and the row.
    static std::string toBinary(const DataPacket& packet);
    static std::string toXml(const DataPacket& packet);

    // Writes the file whole or not at all (writeWholeFile: a temporary file
    // beside it, renamed over it once complete; the old file's mode and
    // owner kept, a symbolic link's target replaced, anything but a regular
    // file refused).
    static void writeFile(const std::string& path, const DataPacket& packet,
                          PacketEncoding encoding = PacketEncoding::Binary);

    // The XML fieldtype of a field: "i4", "string", "r8", "fixed", ...
    static std::string xmlFieldType(const FieldDef& field);
};

} // namespace zel
