#pragma once
// Binary data packets assembled byte by byte, so that the reader's tests do
// not lean on the project's own writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cds_test {

class PacketBytes {
public:
    PacketBytes& u8(unsigned v) { b_.push_back(char(v)); return *this; }
    PacketBytes& u16(unsigned v) { return put(std::uint16_t(v)); }
    PacketBytes& i32(std::int32_t v) { return put(v); }
    PacketBytes& u32(std::uint32_t v) { return put(v); }
    PacketBytes& i64(std::int64_t v) { return put(v); }
    PacketBytes& f64(double v) { return put(v); }
    PacketBytes& raw(const std::string& s) { b_ += s; return *this; }
    // One byte of length, then the bytes.
    PacketBytes& name(const std::string& s) { u8(unsigned(s.size())); return raw(s); }
    // A varying 8-bit text with a one-byte length.
    PacketBytes& text(const std::string& s) { return name(s); }

    // A field descriptor with no properties, or with the bytes of its properties.
    PacketBytes& field(const std::string& n, unsigned size, unsigned type, unsigned attrs = 0,
                       unsigned propCount = 0, const std::string& props = {}) {
        name(n).u16(size).u16(type).u16(attrs).u16(propCount);
        return raw(props);
    }

    const std::string& str() const { return b_; }
    std::size_t size() const { return b_.size(); }

private:
    template <class T> PacketBytes& put(T v) {
        char c[sizeof v];
        std::memcpy(c, &v, sizeof v);
        b_.append(c, sizeof v);
        return *this;
    }
    std::string b_;
};

// A uint16 property (WIDTH, DECIMALS) as its bytes.
inline std::string widthProperty(const std::string& n, unsigned v) {
    return PacketBytes().name(n).u16(2).u16(2).u16(v).str();
}

// A whole packet: header (offset of the records worked out), fields,
// dataset properties, records.
inline std::string packet(unsigned fieldCount, const std::string& fields, std::int32_t recordCount,
                          const std::string& records, unsigned propCount = 0,
                          const std::string& props = {}) {
    PacketBytes h;
    h.u8(0x96).u8(0x19).u8(0xE0).u8(0xBD).i32(1).i32(24).u16(fieldCount).i32(recordCount).i32(3);
    const std::size_t headerSize = 24 + fields.size() + 2 + props.size();
    h.u16(unsigned(headerSize)).raw(fields).u16(propCount).raw(props).raw(records);
    return h.str();
}

} // namespace cds_test
