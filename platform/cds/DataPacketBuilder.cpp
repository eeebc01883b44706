/*
 * Builds a packet's column storage one row at a time and hands it over as an immutable DataPacket.
 * Rows are only appended: addRow gives every column a null cell, and the setters then fill cells
 * of that last row, which can be set again until the next addRow. Each setter gets its cell
 * through target, checks the value against the field's type and, for integers, its size, and then
 * writes a word or arena bytes. finish moves the storage out, after which the builder refuses
 * further calls.
 */
#include "platform/cds/DataPacket.h"

#include "platform/cds/DataPacket_p.h"
#include "platform/cds/Decimal_p.h"
#include "platform/core/Exception.h"

#include <limits>
#include <string>
#include <type_traits>

namespace zel {

namespace {

const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::Int: return "integer";
    case FieldType::UInt: return "unsigned integer";
    case FieldType::Boolean: return "boolean";
    case FieldType::Float: return "float";
    case FieldType::Bcd: return "BCD";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::DateTime: return "date-time";
    case FieldType::String: return "string";
    case FieldType::WideString: return "wide string";
    case FieldType::Bytes: return "bytes";
    }
    return "unknown";
}

// A size of 0 (not given) holds any value.
bool fitsSigned(std::int64_t v, unsigned size) {
    // Sizes of 8 and up return early because the shift below would reach the sign bit. For size 1
    // the limit is 128, so -128 to 127 fit.
    if (size == 0 || size >= 8)
        return true;
    const std::int64_t limit = std::int64_t(1) << (size * 8 - 1);
    return v >= -limit && v < limit;
}

bool fitsUnsigned(std::uint64_t v, unsigned size) {
    // Size 2 gives a bound of 65536, so 65535 is the largest value that fits. Size 8 must be
    // caught first, since shifting a 64-bit value by 64 is undefined.
    return size == 0 || size >= 8 || v < (std::uint64_t(1) << (size * 8));
}

} // namespace

DataPacketBuilder::DataPacketBuilder(std::vector<FieldDef> fields,
                                     std::vector<Property> datasetProperties)
    : impl_(std::make_unique<DataPacket::Impl>()) {
    // The columns must be made before the next line moves the fields away. A bad type throws here,
    // so no builder comes into being.
    impl_->columns = makeColumns(fields);
    impl_->fields = std::move(fields);
    impl_->properties = std::move(datasetProperties);
}

// The destructor and moves are defaulted here rather than in the header because unique_ptr needs
// the complete Impl to delete it. A moved-from builder has no storage and behaves as a finished
// one.
DataPacketBuilder::~DataPacketBuilder() = default;
DataPacketBuilder::DataPacketBuilder(DataPacketBuilder&&) noexcept = default;
DataPacketBuilder& DataPacketBuilder::operator=(DataPacketBuilder&&) noexcept = default;

void DataPacketBuilder::reserve(std::size_t rows) {
    if (!impl_)
        throw Exception("the data packet is already finished");
    for (auto& c : impl_->columns) {
        (c.bytes ? c.ends.reserve(rows) : c.words.reserve(rows));
        // Null bits are packed 64 to a word, rounded up: 65 rows need two words. The arena gets no
        // reservation, as a row count says nothing of text lengths.
        c.nulls.reserve((rows + 63) / 64);
    }
}

void DataPacketBuilder::addRow() {
    if (!impl_)
        throw Exception("the data packet is already finished");
    const std::size_t row = impl_->rows++;
    for (auto& c : impl_->columns) {
        // Repeating the previous end gives the new row an empty run, so cellBytes works on a cell
        // that is never set.
        if (c.bytes)
            c.ends.push_back(c.ends.empty() ? 0 : c.ends.back());
        else
            c.words.push_back(0);
        // Rows 0, 64, 128 and so on open a new null word, which must exist before setNullBit
        // touches it.
        if (row % 64 == 0)
            c.nulls.push_back(0);
        c.setNullBit(row, true);
    }
}

namespace {

// One cell of the last row together with its field. It holds references into the builder's
// storage, so it is used at once and not kept across calls. word and bytes don't check the field
// type; the setters do that before calling them.
struct Target {
    Column& column;
    const FieldDef& field;
    std::size_t row;

    [[noreturn]] void refuse(const std::string& why) const {
        throw Exception("cannot set field '" + field.name + "': " + why);
    }
    void word(std::uint64_t w) {
        column.words[row] = w;
        column.setNullBit(row, false);
    }
    void bytes(std::string_view v) {
        // The last row's bytes are the tail of the arena, so cutting back to the previous row's
        // end drops whatever this cell held before. With ends 3 and 8, setting row 1 to two bytes
        // cuts the arena to 3, appends, and leaves the end at 5. This would destroy later cells if
        // used on any row but the last.
        const std::uint32_t begin = row ? column.ends[row - 1] : 0;
        column.arena.resize(begin);
        // Ends are 32-bit offsets into the whole column, so the limit is on the column's total and
        // not on one value. Subtracting from the maximum avoids an overflowing sum.
        if (v.size() > std::numeric_limits<std::uint32_t>::max() - begin)
            refuse("the column's bytes pass 4 GiB");
        column.arena.append(v);
        column.ends[row] = std::uint32_t(column.arena.size());
        column.setNullBit(row, false);
    }
    void null() {
        // Clears the old value as well as setting the bit, because operator== compares the words
        // and arenas of null cells too.
        if (column.bytes) {
            const std::uint32_t begin = row ? column.ends[row - 1] : 0;
            column.arena.resize(begin);
            column.ends[row] = begin;
        } else {
            column.words[row] = 0;
        }
        column.setNullBit(row, true);
    }
    [[noreturn]] void mismatch(const char* what) const {
        refuse(std::string("a ") + what + " does not fit a " + typeName(field.type) + " field");
    }
};

} // namespace

// The shared gate of the setters: storage still present, at least one row, column in range. The
// row is always the last one.
static Target target(DataPacket::Impl* d, std::size_t col) {
    if (!d)
        throw Exception("the data packet is already finished");
    if (d->rows == 0)
        throw Exception("cannot set a value before the first row is added");
    if (col >= d->columns.size())
        throw Exception("cannot set column " + std::to_string(col) + ": the packet has " +
                        std::to_string(d->columns.size()) + " fields");
    return Target{d->columns[col], d->fields[col], d->rows - 1};
}

void DataPacketBuilder::setNull(std::size_t col) { target(impl_.get(), col).null(); }

void DataPacketBuilder::setInt(std::size_t col, std::int64_t v) {
    Target t = target(impl_.get(), col);
    switch (t.field.type) {
    case FieldType::Int:
        if (!fitsSigned(v, t.field.size))
            t.refuse(std::to_string(v) + " does not fit " + std::to_string(t.field.size) + " bytes");
        return t.word(std::uint64_t(v));
    case FieldType::UInt:
        if (v < 0 || !fitsUnsigned(std::uint64_t(v), t.field.size))
            t.refuse(std::to_string(v) + " does not fit " + std::to_string(t.field.size) +
                     " unsigned bytes");
        return t.word(std::uint64_t(v));
    // Any nonzero integer is stored as 1, so equal booleans have equal words.
    case FieldType::Boolean: return t.word(v != 0);
    // Integers beyond 2 to the 53rd may be rounded here, as a double cannot hold them all exactly.
    case FieldType::Float: return t.word(doubleBits(double(v)));
    case FieldType::Date:
    case FieldType::Time:
        // Four bytes whatever size the field declares, since DataPacket::value narrows these words
        // to 32 bits.
        if (!fitsSigned(v, 4))
            t.refuse(std::to_string(v) + " does not fit 4 bytes");
        return t.word(std::uint64_t(v));
    default: t.mismatch("integer");
    }
}

void DataPacketBuilder::setDouble(std::size_t col, double v) {
    Target t = target(impl_.get(), col);
    // A date-time takes the double as its millisecond count, with no conversion. Integer fields
    // refuse doubles, even whole ones.
    if (t.field.type != FieldType::Float && t.field.type != FieldType::DateTime)
        t.mismatch("float");
    t.word(doubleBits(v));
}

void DataPacketBuilder::setBool(std::size_t col, bool v) {
    Target t = target(impl_.get(), col);
    if (t.field.type != FieldType::Boolean)
        t.mismatch("boolean");
    t.word(v);
}

void DataPacketBuilder::setBytes(std::size_t col, std::string_view v) {
    Target t = target(impl_.get(), col);
    switch (t.field.type) {
    case FieldType::String:
    // An empty view still clears the null bit, so an empty string stays distinct from null.
    case FieldType::Bytes: return t.bytes(v);
    case FieldType::WideString:
        if (v.size() % 2)
            t.refuse("a wide string of an odd number of bytes");
        return t.bytes(v);
    default: t.mismatch("byte string");
    }
}

// The branch is picked at compile time for each alternative of Value. Types with a setter of their
// own go through it; the others check the field type here and write the cell directly.
void DataPacketBuilder::set(std::size_t col, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                setNull(col);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                setInt(col, v);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                Target t = target(impl_.get(), col);
                // Unsigned fields are written directly because setInt takes a signed value and
                // could not carry the upper half of the range. For other fields the value goes to
                // setInt if it fits, so 200 for a one-byte signed field is refused there.
                if (t.field.type == FieldType::UInt) {
                    if (!fitsUnsigned(v, t.field.size))
                        t.refuse(std::to_string(v) + " does not fit " +
                                 std::to_string(t.field.size) + " unsigned bytes");
                    t.word(v);
                } else if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                    setInt(col, std::int64_t(v));
                } else {
                    t.refuse(std::to_string(v) + " is out of range");
                }
            } else if constexpr (std::is_same_v<T, bool>) {
                setBool(col, v);
            } else if constexpr (std::is_same_v<T, double>) {
                setDouble(col, v);
            } else if constexpr (std::is_same_v<T, Bcd>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::Bcd)
                    t.mismatch("BCD");
                std::string canonical;
                // What is stored is the text canonical produces for the field's declared decimals,
                // not the caller's text. The precision and scale inside v are not read.
                if (!decimal::canonical(v.decimal, t.field.decimals, canonical))
                    t.refuse("'" + v.decimal + "' is not a decimal number of at most 64 digits");
                t.bytes(canonical);
            } else if constexpr (std::is_same_v<T, Date>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::Date)
                    t.mismatch("date");
                // Widening through int64 extends the sign, giving the same word setInt would store
                // for that day, so equality does not depend on which setter was used.
                t.word(std::uint64_t(std::int64_t(v.days)));
            } else if constexpr (std::is_same_v<T, Time>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::Time)
                    t.mismatch("time");
                t.word(std::uint64_t(std::int64_t(v.ms)));
            } else if constexpr (std::is_same_v<T, DateTime>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::DateTime)
                    t.mismatch("date-time");
                t.word(doubleBits(v.ms));
            } else if constexpr (std::is_same_v<T, std::string>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::String && t.field.type != FieldType::Bytes)
                    t.mismatch("string");
                t.bytes(v);
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                Target t = target(impl_.get(), col);
                if (t.field.type != FieldType::WideString)
                    t.mismatch("wide string");
                // The length is in bytes, two per code unit. The bytes are UTF-16LE as they lie in
                // memory, which the little-endian assertion in DataPacket_p.h guarantees.
                t.bytes(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * 2));
            } else {
                // The condition depends on T, so it fails only if this branch is instantiated: a
                // new alternative in Value without a branch above stops the build.
                static_assert(sizeof(T) == 0, "a value type without a cell");
            }
        },
        value);
}

void DataPacketBuilder::redefine(std::size_t col, FieldDef def) {
    if (!impl_)
        throw Exception("the data packet is already finished");
    if (col >= impl_->columns.size())
        throw Exception("cannot redefine column " + std::to_string(col) + ": the packet has " +
                        std::to_string(impl_->columns.size()) + " fields");
    Column& c = impl_->columns[col];
    // Wide strings are compared separately because they share the arena layout with the other byte
    // types, yet their cells are read as pairs of bytes.
    if (keepsBytes(def.type) != c.bytes || (def.type == FieldType::WideString) != (c.type == FieldType::WideString))
        throw Exception("cannot redefine field '" + impl_->fields[col].name + "' as a " + typeName(def.type) +
                        ": its cells are kept otherwise");
    // Both copies of the type must change together: the setters go by the field's,
    // DataPacket::value by the column's.
    c.type = def.type;
    impl_->fields[col] = std::move(def);
}

DataPacket DataPacketBuilder::finish() {
    if (!impl_)
        throw Exception("the data packet is already finished");
    // Growth leaves up to half of a vector unused; a finished packet lives
    // long and is counted by memoryBytes, so it gives the slack back.
    for (auto& c : impl_->columns) {
        // Shrinking usually reallocates and copies, so slack of up to an eighth is left alone:
        // 1000 bytes in a capacity of 1125 stay put, in 1126 they are shrunk.
        if (c.arena.capacity() > c.arena.size() + c.arena.size() / 8)
            c.arena.shrink_to_fit();
        if (c.ends.capacity() > c.ends.size() + c.ends.size() / 8)
            c.ends.shrink_to_fit();
        if (c.words.capacity() > c.words.size() + c.words.size() / 8)
            c.words.shrink_to_fit();
        if (c.nulls.capacity() > c.nulls.size() + c.nulls.size() / 8)
            c.nulls.shrink_to_fit();
    }
    // Moving impl_ out leaves it null, which is the state the other methods test for to report a
    // finished packet.
    return PacketAccess::make(std::move(impl_));
}

} // namespace zel
