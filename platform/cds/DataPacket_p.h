#pragma once
// The packet's storage, shared by the builder, the readers and the writers.
//
// Cells are kept by column: a fixed-size value is one 64-bit word (integers
// widened, doubles as their bits), a string, wide string, byte string or BCD
// is a run of one byte arena per column, found through the end offset of its
// row. A list of short texts then costs its bytes plus four bytes a cell,
// instead of a heap string per cell.

#include "platform/cds/DataPacket.h"
#include "platform/cds/Decimal_p.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

static_assert(std::endian::native == std::endian::little,
              "the packet keeps wide strings as UTF-16LE bytes");

// Whether a column keeps its cells as words or as arena bytes.
inline bool keepsBytes(FieldType t) {
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Bytes ||
           t == FieldType::Bcd;
}

struct Column {
    FieldType type = FieldType::String;
    bool bytes = false;                 // keepsBytes(type)
    std::vector<std::uint64_t> words;   // one a row, for word columns
    std::vector<std::uint32_t> ends;    // one a row, for byte columns: end of the row's bytes
    std::string arena;                  // byte columns: every row's bytes, back to back
    std::vector<std::uint64_t> nulls;   // one bit a row, set for null

    bool isNull(std::size_t row) const { return (nulls[row >> 6] >> (row & 63)) & 1u; }
    void setNullBit(std::size_t row, bool null) {
        const std::uint64_t bit = std::uint64_t(1) << (row & 63);
        if (null)
            nulls[row >> 6] |= bit;
        else
            nulls[row >> 6] &= ~bit;
    }
    std::string_view cellBytes(std::size_t row) const {
        const std::uint32_t begin = row ? ends[row - 1] : 0;
        return std::string_view(arena.data() + begin, ends[row] - begin);
    }
};

struct DataPacket::Impl {
    std::vector<FieldDef> fields;
    std::vector<Property> properties;
    std::vector<Column> columns;
    std::size_t rows = 0;
};

// The readers build the storage directly; this is their way in and out.
struct PacketAccess {
    static DataPacket make(std::unique_ptr<DataPacket::Impl> impl);
    static const DataPacket::Impl& impl(const DataPacket& packet);
};

// The sizes each field type allows, for the readers and the writer alike.
// A varying string, wide string or byte string has a length prefix of 1, 2
// or 4 bytes; integers take 1, 2, 4 or 8 bytes, booleans 1, 2 or 4, floats
// and date-times 8, dates and times 4, BCD its record; a fixed string or
// byte string any size but 0, a fixed wide string an even one.
enum class SizeFault {
    None,
    VaryingNotText, // only strings and bytes can be varying
    BadPrefix,      // a length prefix other than 1, 2 or 4
    BadSize,        // not one of the sizes of its type
    Zero,           // a fixed string or byte string of size 0
    Odd,            // a fixed wide string of size 0 or odd
};

inline SizeFault sizeFault(FieldType type, bool varying, unsigned size) {
    auto oneOf = [size](std::initializer_list<unsigned> ok) {
        for (unsigned v : ok)
            if (v == size)
                return true;
        return false;
    };
    const bool text = type == FieldType::String || type == FieldType::WideString ||
                      type == FieldType::Bytes;
    if (varying) {
        if (!text)
            return SizeFault::VaryingNotText;
        return oneOf({1, 2, 4}) ? SizeFault::None : SizeFault::BadPrefix;
    }
    switch (type) {
    case FieldType::Int:
    case FieldType::UInt: return oneOf({1, 2, 4, 8}) ? SizeFault::None : SizeFault::BadSize;
    case FieldType::Boolean: return oneOf({1, 2, 4}) ? SizeFault::None : SizeFault::BadSize;
    case FieldType::Float:
    case FieldType::DateTime: return size == 8 ? SizeFault::None : SizeFault::BadSize;
    case FieldType::Date:
    case FieldType::Time: return size == 4 ? SizeFault::None : SizeFault::BadSize;
    case FieldType::Bcd: return size == decimal::kBcdSize ? SizeFault::None : SizeFault::BadSize;
    case FieldType::WideString: return size > 0 && size % 2 == 0 ? SizeFault::None : SizeFault::Odd;
    case FieldType::String:
    case FieldType::Bytes: return size > 0 ? SizeFault::None : SizeFault::Zero;
    }
    return SizeFault::BadSize;
}

// Columns for the given fields, with no rows. Refuses a type outside 1..11.
std::vector<Column> makeColumns(const std::vector<FieldDef>& fields);

inline std::uint64_t doubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }
inline double bitsDouble(std::uint64_t w) { return std::bit_cast<double>(w); }

} // namespace zel
