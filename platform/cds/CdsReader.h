#pragma once
// Reads a client-dataset file (data packet), in either encoding: the binary
// one, known by its signature, or XML. Whatever is wrong with the input is an
// EDataPacketError that says what and at which byte (or line).

#include "zelplataforma_export.h"
#include "platform/cds/DataPacket.h"
#include "platform/cds/EDataPacketError.h"

#include <limits>
#include <string>
#include <string_view>

namespace zel {

enum class PacketEncoding { Binary, Xml };

class ZELPLATAFORMA_EXPORT CdsReader {
public:
    // "cannot read the data packet FILE: reason". A file of more than
    // maxBytes is refused before it is read.
    static DataPacket readFile(const std::string& path,
                               std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // "invalid data packet: reason".
    static DataPacket readBytes(std::string_view bytes);
    // The encoding the bytes are in, by their first bytes; an error when
    // they are in neither.
    static PacketEncoding encodingOf(std::string_view bytes);
};

} // namespace zel
