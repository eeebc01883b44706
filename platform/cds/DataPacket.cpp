/*
 * Reads finished data packets: field lookup, typed values, raw bytes, memory size and equality.
 * Every accessor goes through PacketAccess::impl, which puts one static empty storage in place of
 * a missing one, so a default-constructed packet reads as having no fields and no rows. Cell reads
 * then pass through cell for the range checks, look at the null bit, and take either a 64-bit word
 * or a run of the column's arena. The storage is const and shared between copies, so nothing here
 * changes a packet once PacketAccess::make has wrapped it.
 */
#include "platform/cds/DataPacket.h"

#include "platform/cds/DataPacket_p.h"
#include "platform/cds/Decimal_p.h"
#include "platform/core/Exception.h"

#include <string>

namespace zel {

namespace {

// One function-local static serves every packet without storage, so two default-constructed
// packets yield the same address and operator== settles them at once.
const DataPacket::Impl& emptyImpl() {
    static const DataPacket::Impl empty;
    return empty;
}

std::size_t heapBytes(const std::string& s) {
    // A short string lives inside its object; only a longer one owns heap.
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t heapBytes(const Property& p) {
    std::size_t n = heapBytes(p.name) + p.values.capacity() * sizeof(std::string);
    for (const auto& v : p.values)
        n += heapBytes(v);
    return n;
}

} // namespace

// Folds a to z by hand, so the C locale has no say and bytes above 127 must match exactly.
bool sameFieldName(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

DataPacket PacketAccess::make(std::unique_ptr<DataPacket::Impl> impl) {
    DataPacket p;
    p.impl_ = std::move(impl);
    return p;
}

const DataPacket::Impl& PacketAccess::impl(const DataPacket& packet) {
    return packet.impl_ ? *packet.impl_ : emptyImpl();
}

std::vector<Column> makeColumns(const std::vector<FieldDef>& fields) {
    std::vector<Column> columns(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The enum's underlying type can hold numbers that name no field type, so the range is
        // checked on the number: 0 and 12 are both refused.
        const auto t = static_cast<unsigned>(fields[i].type);
        if (t < 1 || t > 11)
            throw Exception("field '" + fields[i].name + "' has type " + std::to_string(t) +
                            ", which a data packet cannot hold");
        columns[i].type = fields[i].type;
        columns[i].bytes = keepsBytes(fields[i].type);
    }
    return columns;
}

DataPacket::DataPacket() = default;

const std::vector<FieldDef>& DataPacket::fields() const {
    return PacketAccess::impl(*this).fields;
}

const std::vector<Property>& DataPacket::properties() const {
    return PacketAccess::impl(*this).properties;
}

// A linear search from the front; where two fields share a name, the first one wins.
int DataPacket::indexOf(std::string_view name) const {
    const auto& f = fields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (sameFieldName(f[i].name, name))
            return int(i);
    return -1;
}

std::size_t DataPacket::rowCount() const { return PacketAccess::impl(*this).rows; }

namespace {
// Checks the column before the row, so a packet with no fields reports the column. The callers
// index nulls, words and ends unchecked after this.
const Column& cell(const DataPacket::Impl& d, std::size_t row, std::size_t col) {
    if (col >= d.columns.size())
        throw Exception("column " + std::to_string(col) + " out of range: the packet has " +
                        std::to_string(d.columns.size()) + " fields");
    if (row >= d.rows)
        throw Exception("row " + std::to_string(row) + " out of range: the packet has " +
                        std::to_string(d.rows) + " rows");
    return d.columns[col];
}
} // namespace

bool DataPacket::isNull(std::size_t row, std::size_t col) const {
    return cell(PacketAccess::impl(*this), row, col).isNull(row);
}

// The view points into the column's arena and lives only as long as some packet shares this
// storage. An empty view may be a null cell, an empty value, or a field that is a BCD or kept as
// words; isNull tells null from empty.
std::string_view DataPacket::bytes(std::size_t row, std::size_t col) const {
    const Column& c = cell(PacketAccess::impl(*this), row, col);
    if (!c.bytes || c.type == FieldType::Bcd || c.isNull(row))
        return {};
    return c.cellBytes(row);
}

Value DataPacket::value(std::size_t row, std::size_t col) const {
    const Impl& d = PacketAccess::impl(*this);
    const Column& c = cell(d, row, col);
    if (c.isNull(row))
        return Null{};
    if (c.bytes) {
        const std::string_view b = c.cellBytes(row);
        switch (c.type) {
        case FieldType::WideString: {
            // Copied with memcpy because a cell can start at any arena offset, so its bytes need
            // not be aligned for char16_t. Six bytes give three code units.
            std::u16string w(b.size() / 2, u'\0');
            std::memcpy(w.data(), b.data(), w.size() * 2);
            return w;
        }
        case FieldType::Bcd: {
            const FieldDef& f = d.fields[col];
            // The scale is taken from the stored text, while the precision is worked out from the
            // field and the text together.
            return Bcd{std::string(b), decimal::precisionFor(f, b), decimal::scaleOf(b)};
        }
        default:
            return std::string(b);
        }
    }
    const std::uint64_t w = c.words[row];
    switch (c.type) {
    case FieldType::Int: return std::int64_t(w);
    case FieldType::UInt: return w;
    case FieldType::Boolean: return w != 0;
    case FieldType::Float: return bitsDouble(w);
    // Narrowing undoes the sign extension done on storing: a word of all ones comes back as day
    // -1.
    case FieldType::Date: return Date{std::int32_t(std::int64_t(w))};
    case FieldType::Time: return Time{std::int32_t(std::int64_t(w))};
    case FieldType::DateTime: return DateTime{bitsDouble(w)};
    default: return Null{};
    }
}

// Counts capacity, not size, so unused slack is included. Copies share one storage and each
// reports the full amount, so adding them up counts it repeatedly.
std::size_t DataPacket::memoryBytes() const {
    if (!impl_)
        return 0;
    const Impl& d = *impl_;
    std::size_t n = sizeof(Impl);
    n += d.fields.capacity() * sizeof(FieldDef) + d.properties.capacity() * sizeof(Property);
    for (const auto& f : d.fields) {
        n += heapBytes(f.name) + heapBytes(f.subtype) + f.properties.capacity() * sizeof(Property);
        for (const auto& p : f.properties)
            n += heapBytes(p);
    }
    for (const auto& p : d.properties)
        n += heapBytes(p);
    n += d.columns.capacity() * sizeof(Column);
    for (const auto& c : d.columns)
        n += c.words.capacity() * sizeof(std::uint64_t) + c.ends.capacity() * sizeof(std::uint32_t) +
             c.nulls.capacity() * sizeof(std::uint64_t) + heapBytes(c.arena);
    return n;
}

// Null cells hold a zero word or no bytes, and the null map's spare bits are
// clear, so whole vectors compare as the cells do.
bool operator==(const DataPacket& a, const DataPacket& b) {
    const DataPacket::Impl& x = PacketAccess::impl(a);
    const DataPacket::Impl& y = PacketAccess::impl(b);
    if (&x == &y)
        return true;
    if (x.rows != y.rows || x.fields != y.fields || x.properties != y.properties)
        return false;
    // The loop indexes both packets by x's column count, relying on the equal field lists checked
    // above to mean equal columns.
    for (std::size_t i = 0; i < x.columns.size(); ++i) {
        const Column& c = x.columns[i];
        const Column& e = y.columns[i];
        // Floating-point cells compare as bit patterns: a NaN equals the same NaN, while 0.0 and
        // -0.0 differ.
        if (c.nulls != e.nulls || c.words != e.words || c.ends != e.ends || c.arena != e.arena)
            return false;
    }
    return true;
}

} // namespace zel
