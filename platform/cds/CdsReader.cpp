/*
 * Turns packet bytes, from memory or from a file, into a DataPacket, choosing the binary or the
 * XML reader by the first bytes. The internal functions signal bad input with PacketFault. The
 * public ones turn that into EDataPacketError, with a prefix that says whether bytes or a named
 * file were read, and keep the bare reason as a second argument.
 */
#include "platform/cds/CdsReader.h"

#include "platform/cds/PacketReaders_p.h"
#include "platform/core/Win1252.h"

#include "platform/os/File.h"

#include <cstring>

namespace zel {

namespace {

// The encoding, or the reason there is none.
bool detect(std::string_view b, PacketEncoding& encoding, std::string& why) {
    if (b.empty()) {
        why = "the file is empty";
        return false;
    }
    // The signature is tested on the untouched bytes: a binary packet has no mark or blanks to
    // skip.
    if (b.size() >= 4 && std::memcmp(b.data(), kBinarySignature, 4) == 0) {
        encoding = PacketEncoding::Binary;
        return true;
    }
    // XML may start with a byte order mark (UTF-8 or UTF-16) and blanks.
    std::string_view t = b;
    if (t.starts_with("\xEF\xBB\xBF"))
        t.remove_prefix(3);
    // A UTF-16 mark settles it alone, since the '<' after it takes two bytes and the tests below
    // look at single ones.
    if (t.starts_with("\xFF\xFE") || t.starts_with("\xFE\xFF")) {
        encoding = PacketEncoding::Xml;
        return true;
    }
    while (!t.empty() && (t[0] == ' ' || t[0] == '\t' || t[0] == '\r' || t[0] == '\n'))
        t.remove_prefix(1);
    if (!t.empty() && t[0] == '<') {
        encoding = PacketEncoding::Xml;
        return true;
    }
    static const char kHex[] = "0123456789ABCDEF";
    why = "wrong signature";
    for (std::size_t i = 0; i < 4 && i < b.size(); ++i) {
        // Unsigned, because a negative char would make c >> 4 a negative index. A byte of 0x4B
        // gives "4B".
        const auto c = static_cast<unsigned char>(b[i]);
        why += ' ';
        why += kHex[c >> 4];
        why += kHex[c & 15];
    }
    why += " at byte 0: neither a binary data packet (96 19 E0 BD) nor XML";
    return false;
}

DataPacket decode(std::string_view bytes, std::string& why) {
    PacketEncoding e;
    if (!detect(bytes, e, why))
        throw PacketFault(why);
    return e == PacketEncoding::Binary ? readBinaryPacket(bytes) : readXmlPacket(bytes);
}

} // namespace

PacketEncoding CdsReader::encodingOf(std::string_view bytes) {
    PacketEncoding e;
    std::string why;
    if (!detect(bytes, e, why))
        throw EDataPacketError("invalid data packet: " + why, why);
    return e;
}

DataPacket CdsReader::readBytes(std::string_view bytes) {
    std::string why;
    try {
        return decode(bytes, why);
    } catch (const PacketFault& f) {
        throw EDataPacketError(std::string("invalid data packet: ") + f.what(), f.what());
    }
}

DataPacket CdsReader::readFile(const std::string& path, std::size_t maxBytes) {
    std::string why;
    try {
        // The bytes stay in data until decode returns, as it gets a view of them and not a copy.
        const std::string data = readWholeFile(path, maxBytes);
        return decode(data, why);
    } catch (const EFileError& f) {
        throw EDataPacketError("cannot read the data packet " + pathForMessage(path) + ": " +
                                   f.reason(),
                               f.reason());
    } catch (const PacketFault& f) {
        throw EDataPacketError("cannot read the data packet " + pathForMessage(path) + ": " +
                                   f.what(),
                               f.what());
    }
}

} // namespace zel
