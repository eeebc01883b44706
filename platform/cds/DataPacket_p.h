#pragma once
// The packet's storage, shared by the builder, the readers and the writers.
//
// Cells are kept by column: a fixed-size value is one 64-bit word (integers
// widened, doubles as their bits), a string, wide string, byte string or BCD
// is a run of one byte arena per column, found through the end offset of its
// row. A list of short texts then costs its bytes plus four bytes a cell,
// instead of a heap string per cell.

#include "platform/cds/DataPacket.h"

#include <bit>
#include <cstdint>
#include <cstring>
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

// Columns for the given fields, with no rows. Refuses a type outside 1..11.
std::vector<Column> makeColumns(const std::vector<FieldDef>& fields);

inline std::uint64_t doubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }
inline double bitsDouble(std::uint64_t w) { return std::bit_cast<double>(w); }

} // namespace zel
