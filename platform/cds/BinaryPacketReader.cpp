// The binary data packet, little-endian throughout:
//   header      signature 96 19 E0 BD, version, 24, field count (u16),
//               record count (i32), 3, offset of the first record (u16)
//   fields      name, size, type (low six bits the base type, 0x40 varying,
//               0x80 array), attributes, properties
//   properties  of the dataset: a u16 count, then name, size, type, value
//   records     status byte, two null bits a field, the values present
//
// The records are read twice. The first pass checks every length against the
// bytes that are there and counts what the kept rows need; the second copies
// the values into storage allocated once, at its final size. Nothing is
// allocated from a count the file gives before that count has been checked
// against the bytes that follow it.

#include "platform/cds/DataPacket_p.h"
#include "platform/cds/Decimal_p.h"
#include "platform/cds/PacketReaders_p.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace zel {

namespace {

// The last header word starts at byte 22 and is two bytes long, so the header ends at 24.
constexpr std::size_t kHeaderSize = 24;

// How a field's value lies in a record, and how it is kept.
enum class Slot : std::uint8_t {
    I1, I2, I4, I8,     // signed, widened
    U1, U2, U4, U8,     // unsigned
    Bool,               // any size, zero is false
    Word8,              // 8 bytes kept as they are: doubles, date-times
    VarBytes,           // a length of `size` bytes, then that many bytes
    VarWide,            // as VarBytes, an even length
    // Fixed-size slots kept as bytes come last: the first pass counts their
    // bytes from FixedString on.
    FixedString,        // `size` bytes, up to the first NUL
    FixedWide,          // `size` bytes, up to the first NUL code unit
    FixedBytes,         // `size` bytes
    Bcd,                // the 34-byte record, kept as decimal text
};

// What both passes need to know about a field, worked out once by plan() before any record is
// read. plans_[i] belongs to fields_[i].
struct Plan {
    Slot slot;
    std::uint16_t size;  // bytes of the value, or of the length of a varying one
    int minScale = 0;    // BCD: the declared decimals
};

// Values lie at any offset in the packet, so they are copied out rather than read through a cast
// pointer. The bytes are taken in the host's own order, so reading this little-endian format
// relies on a little-endian host.
template <class T> T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Any size other than 1 or 2 is read as 4 bytes, so callers must have refused other sizes and
// checked that the bytes are there.
std::uint32_t loadLength(const unsigned char* p, unsigned size) {
    switch (size) {
    case 1: return p[0];
    case 2: return load<std::uint16_t>(p);
    default: return load<std::uint32_t>(p);
    }
}

std::string hex16(unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x0000";
    // Fills the digits from the right: for 0x0149 the 9 goes to s[5], the 4 to s[4], the 1 to
    // s[3], and s[2] stays 0.
    for (int i = 0; i < 4; ++i)
        s[std::size_t(5 - i)] = kDigits[(v >> (4 * i)) & 0xF];
    return s;
}

// Whose properties are read ("field NAME", "the dataset"); the text is made
// only for a fault.
struct Owner {
    // Both views borrow their text, so the strings behind them must outlive the Owner. text()
    // joins them without a separator, which is why the kind given for a field ends in a space.
    std::string_view kind, name;
    std::string text() const { return std::string(kind).append(name); }
};

// Where the second pass puts a column's values.
struct Sink {
    Slot slot;
    std::uint16_t size;
    int minScale;
    // A column uses either words, one per row, or ends together with the arena; putNull tells the
    // two apart by ends being null. All these pointers lead into the column's own vectors, which
    // must not be resized while values are copied.
    std::uint64_t* words;
    std::uint32_t* ends;
    char* arena;
    char* arenaEnd;
    std::uint64_t* nulls;
    // Bytes of the arena written so far, which is also where the next value starts.
    std::uint32_t fill;
};

// Walks the packet with one cursor, pos_, which stays at or below size_ so that left() cannot wrap
// round. It borrows the bytes it reads and serves for a single read(), which ends by moving the
// fields out.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : p_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    DataPacket read();

private:
    [[noreturn]] void fault(const std::string& what, std::size_t at) const {
        throw PacketFault(what + " at byte " + std::to_string(at));
    }
    std::size_t left() const { return size_ - pos_; }
    void need(std::size_t n, const char* what) const {
        if (left() < n)
            fault(std::string("truncated ") + what, pos_);
    }
    std::string name(const char* what) { return name(Owner{what, {}}); }
    std::string name(const Owner& what) {
        // The first test lets the second read the length byte. A name of three letters needs four
        // bytes in all.
        if (left() < 1 || left() < 1 + std::size_t(p_[pos_]))
            fault("truncated " + what.text(), pos_);
        const std::size_t n = p_[pos_];
        std::string s(reinterpret_cast<const char*>(p_ + pos_ + 1), n);
        pos_ += 1 + n;
        return s;
    }
    // Neither u16 nor i32 checks the bounds: the caller does so first, often for several values at
    // once, as field() does with need(8) for its four words.
    std::uint16_t u16() { auto v = load<std::uint16_t>(p_ + pos_); pos_ += 2; return v; }
    std::int32_t i32() { auto v = load<std::int32_t>(p_ + pos_); pos_ += 4; return v; }

    Property property(const Owner& owner);
    std::vector<Property> properties(std::size_t count, const Owner& owner);
    FieldDef field();
    Plan plan(const FieldDef& f, std::size_t at) const;
    void scanRecords(std::int32_t count);
    void copyRecords(std::int32_t count, DataPacket::Impl& d);
    std::vector<Sink> makeSinks(DataPacket::Impl& d) const;

    const unsigned char* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::vector<FieldDef> fields_;
    std::vector<Plan> plans_;
    std::vector<std::size_t> arenaBytes_;  // per column, from the first pass
    std::size_t keptRows_ = 0;
    std::size_t recordsAt_ = 0;
};

// The type code picks one of three layouts: an array with a 32-bit count (0x80), one value behind
// a length (0x40), or one value of exactly p.size bytes. The array bit is tested first, so it wins
// if both are set. Values are kept as raw bytes, and giving them a meaning is left to the caller.
Property Reader::property(const Owner& owner) {
    Property p;
    p.name = name(owner);
    if (left() < 4)
        fault("truncated " + owner.text(), pos_);
    p.size = u16();
    p.type = u16();
    auto what = [&] { return "property " + p.name + " of " + owner.text(); };
    auto need = [&](std::size_t n) {
        if (left() < n)
            fault("truncated " + what(), pos_);
    };
    if (p.type & 0x80) {
        need(4);
        const std::size_t at = pos_;
        const std::uint32_t count = load<std::uint32_t>(p_ + pos_);
        pos_ += 4;
        // With elements of size 0 the length check below would compare 0 with the bytes left and
        // let any count through to reserve().
        if (p.size == 0 && count != 0)
            fault(what() + " is an array of elements of size 0", at);
        // The product is taken in 64 bits. 131072 values of 32768 bytes make 2^32, which would be
        // 0 in 32 bits and pass.
        if (std::uint64_t(count) * p.size > left())
            fault(what() + " runs past the end: " + std::to_string(count) + " values of " +
                      std::to_string(p.size) + " bytes, " + std::to_string(left()) + " bytes left",
                  at);
        p.values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            p.values.emplace_back(reinterpret_cast<const char*>(p_ + pos_), p.size);
            pos_ += p.size;
        }
    } else if (p.type & 0x40) {
        // loadLength would read four bytes for any other size. The fault points at the size word,
        // which lies four bytes back, before the type word.
        if (p.size != 1 && p.size != 2 && p.size != 4)
            fault(what() + " has a length of " + std::to_string(p.size) + " bytes", pos_ - 4);
        need(p.size);
        const std::size_t at = pos_;
        const std::uint32_t n = loadLength(p_ + pos_, p.size);
        pos_ += p.size;
        // The cursor is already past the length, so left() counts only bytes that can belong to
        // the value.
        if (n > left())
            fault(what() + " runs past the end: " + std::to_string(n) + " bytes, " +
                      std::to_string(left()) + " left",
                  at);
        p.values.emplace_back(reinterpret_cast<const char*>(p_ + pos_), n);
        pos_ += n;
    } else {
        need(p.size);
        p.values.emplace_back(reinterpret_cast<const char*>(p_ + pos_), p.size);
        pos_ += p.size;
    }
    return p;
}

std::vector<Property> Reader::properties(std::size_t count, const Owner& owner) {
    // A property takes at least its name's length byte, size and type.
    if (count * 5 > left())
        fault("truncated properties of " + owner.text() + ": " + std::to_string(count) +
                  (count == 1 ? " property cannot" : " properties cannot") + " fit the " +
                  std::to_string(left()) + " bytes left",
              pos_);
    std::vector<Property> props;
    props.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        props.push_back(property(owner));
    return props;
}

// An integer property (WIDTH, DECIMALS) as a non-negative int.
bool integerProperty(const Property& p, int& out) {
    const unsigned base = p.type & 0x3F;
    // Only a single plain value of base type 1 (signed) or 2 (unsigned) will do; arrays and
    // varying values are refused.
    if ((p.type & 0xC0) || (base != 1 && base != 2) || p.values.size() != 1)
        return false;
    const std::string& v = p.values[0];
    const auto* b = reinterpret_cast<const unsigned char*>(v.data());
    std::int64_t n;
    // The width comes from the bytes stored. A single byte 0xFF is -1 as a signed value, which the
    // range check refuses, but 255 as an unsigned one, which is accepted.
    switch (v.size()) {
    case 1: n = base == 1 ? std::int64_t(std::int8_t(b[0])) : std::int64_t(b[0]); break;
    case 2: n = base == 1 ? std::int64_t(load<std::int16_t>(b)) : std::int64_t(load<std::uint16_t>(b)); break;
    case 4: n = base == 1 ? std::int64_t(load<std::int32_t>(b)) : std::int64_t(load<std::uint32_t>(b)); break;
    // An unsigned value of 2^63 or more turns negative here and is refused below. It would not fit
    // an int in any case.
    case 8: n = load<std::int64_t>(b); break;
    default: return false;
    }
    if (n < 0 || n > std::numeric_limits<int>::max())
        return false;
    out = int(n);
    return true;
}

// Reads one descriptor and its properties and adds the matching plan. The starting offset is kept
// so that faults about the type or size point at the descriptor, not at wherever the cursor has
// got to.
FieldDef Reader::field() {
    const std::size_t at = pos_;
    FieldDef f;
    f.name = name("field list");
    need(8, "field list");
    f.size = u16();
    const std::uint16_t type = u16();
    f.attributes = u16();
    const std::uint16_t propCount = u16();
    const unsigned base = type & 0x3F;
    // The type code must fit the low byte and name a base type. For example, 0x49 splits into base
    // type 9 and the varying bit 0x40.
    if (type & 0xFF00 || base == 0)
        fault("field " + f.name + " has an unknown type code " + hex16(type), at);
    // Tested before the range check, so that a type known by name is reported by that name rather
    // than as unknown.
    if (const char* unsupported = unsupportedTypeName(base))
        fault("field " + f.name + " has the type " + unsupported + " (" + std::to_string(base) +
                  "), which this reader does not read",
              at);
    if (base > 15)
        fault("field " + f.name + " has an unknown type " + std::to_string(base) + " (code " +
                  hex16(type) + ")",
              at);
    if (type & 0x80)
        fault("field " + f.name + " is an array (type code " + hex16(type) +
                  "), which this reader does not read",
              at);
    f.type = FieldType(base);
    f.varying = type & 0x40;

    const std::size_t propsAt = pos_;
    // WIDTH, DECIMALS and SUBTYPE go to members of their own and do not appear in f.properties;
    // the others are moved there in file order. If one of the three is repeated, the last one
    // counts.
    for (Property& p : properties(propCount, Owner{"field ", f.name})) {
        if (p.name == "WIDTH" || p.name == "DECIMALS") {
            int v = 0;
            if (!integerProperty(p, v))
                fault("property " + p.name + " of field " + f.name + " is not an integer", propsAt);
            (p.name == "WIDTH" ? f.width : f.decimals) = v;
        } else if (p.name == "SUBTYPE") {
            // Whatever its type code, its bytes are the subtype's name.
            if ((p.type & 0x80) || p.values.size() != 1)
                fault("property SUBTYPE of field " + f.name + " is not a text", propsAt);
            const std::string& v = p.values[0];
            // Cuts the text at the first NUL. If there is none, find() returns npos and the whole
            // value is taken.
            f.subtype = v.substr(0, v.find('\0'));
        } else {
            f.properties.push_back(std::move(p));
        }
    }
    // Has to follow the properties, because the plan of a BCD field uses the declared decimals.
    // Adding one plan per field keeps plans_ in step with fields_.
    plans_.push_back(plan(f, at));
    return f;
}

Plan Reader::plan(const FieldDef& f, std::size_t at) const {
    const unsigned s = f.size;
    // fault() throws, so no Plan ever comes back. The return type is there only so that the cases
    // below can write "return bad(...)".
    auto bad = [&](const std::string& why) -> Plan {
        fault("field " + f.name + " " + why, at);
    };
    const auto type = [&] { return std::to_string(unsigned(f.type)); };
    // The size is checked before it is used, because the width worked out below takes anything
    // other than 1, 2 or 4 as 8.
    switch (sizeFault(f.type, f.varying, s)) {
    case SizeFault::None: break;
    case SizeFault::VaryingNotText: return bad("of type " + type() + " is marked varying");
    case SizeFault::BadPrefix:
        return bad("has a length of " + std::to_string(s) + " bytes (1, 2 or 4 expected)");
    case SizeFault::BadSize: return bad("of type " + type() + " has the size " + std::to_string(s));
    case SizeFault::Zero: return bad("has the size 0");
    case SizeFault::Odd: return bad("has the odd size " + std::to_string(s));
    }
    // For a varying field the size is that of the length prefix, not of the value, so it must not
    // reach the choice by width.
    if (f.varying)
        return {f.type == FieldType::WideString ? Slot::VarWide : Slot::VarBytes, f.size};
    // By size: 1, 2, 4, 8 bytes.
    const int width = s == 1 ? 0 : s == 2 ? 1 : s == 4 ? 2 : 3;
    switch (f.type) {
    case FieldType::Int: {
        const Slot slots[] = {Slot::I1, Slot::I2, Slot::I4, Slot::I8};
        return {slots[width], f.size};
    }
    case FieldType::UInt: {
        const Slot slots[] = {Slot::U1, Slot::U2, Slot::U4, Slot::U8};
        return {slots[width], f.size};
    }
    case FieldType::Boolean: return {Slot::Bool, f.size};
    case FieldType::Float:
    case FieldType::DateTime: return {Slot::Word8, f.size};
    case FieldType::Date:
    case FieldType::Time: return {Slot::I4, f.size};
    case FieldType::Bcd: {
        if (f.decimals > decimal::kMaxScale)
            return bad("declares " + std::to_string(f.decimals) + " decimals (at most 63)");
        Plan p{Slot::Bcd, f.size};
        p.minScale = f.decimals;
        return p;
    }
    case FieldType::String: return {Slot::FixedString, f.size};
    case FieldType::WideString: return {Slot::FixedWide, f.size};
    case FieldType::Bytes: return {Slot::FixedBytes, f.size};
    }
    return bad("has an unknown type");
}

// Both passes measure with this function and the next one, so the bytes counted are the bytes
// copied. "AB", NUL, "C" in four bytes gives 2; without a NUL the whole field counts.
std::size_t fixedStringLength(const unsigned char* v, std::size_t size) {
    const void* nul = std::memchr(v, 0, size);
    return nul ? std::size_t(static_cast<const unsigned char*>(nul) - v) : size;
}

std::size_t fixedWideLength(const unsigned char* v, std::size_t size) {
    // Steps by whole code units. In the bytes 41 00 00 01 the two zeros in the middle belong to
    // different units, so they do not end the text.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        if (v[i] == 0 && v[i + 1] == 0)
            return i;
    return size;
}

// The first pass. Local copies of the cursor keep it in registers.
void Reader::scanRecords(std::int32_t count) {
    const std::size_t fieldCount = fields_.size();
    // Two bits a field make four fields a byte, rounded up: five fields take (5 + 3) / 4 = 2
    // bytes, and no fields take none.
    const std::size_t mapBytes = (fieldCount + 3) / 4;
    const unsigned char* const p = p_;
    const std::size_t size = size_;
    std::size_t pos = pos_;
    const Plan* const plans = plans_.data();
    arenaBytes_.assign(fieldCount, 0);
    std::size_t* const arena = arenaBytes_.data();
    std::string bcdText;
    std::size_t kept = 0;
    for (std::int32_t r = 0; r < count; ++r) {
        const std::size_t recordAt = pos;
        if (size - pos < 1 + mapBytes)
            fault("truncated record " + std::to_string(r + 1), pos);
        const unsigned status = p[pos];
        const unsigned char* map = p + pos + 1;
        pos += 1 + mapBytes;
        // A record does not carry its own length. One that is not kept still has to be walked
        // field by field, since that is the only way to find where the next one starts.
        const bool keep = isCurrentRow(status);
        kept += keep;
        for (std::size_t i = 0; i < fieldCount; ++i) {
            // Field 5, counting from 0, has its mark in byte 1 of the map, in bits 2 and 3.
            const unsigned mark = (map[i / 4] >> ((i % 4) * 2)) & 3u;
            // Any mark other than 0 means that no bytes are stored for the field. Mark 1 is a
            // null; 2 and 3 are faults in a kept row and are passed over in the others.
            if (mark != 0) {
                if (keep && mark != 1)
                    fault("record " + std::to_string(r + 1) +
                             (mark == 2 ? " is a change that leaves field " + fields_[i].name +
                                              " unchanged: it needs its original record merged "
                                              "in, which this reader does not do"
                                        : " marks field " + fields_[i].name +
                                              " with the unknown null mark 3"),
                         recordAt);
                continue;
            }
            const Plan& pl = plans[i];
            // For a varying field this covers only the length prefix; the value itself is checked
            // once its length is known.
            if (size - pos < pl.size)
                fault("truncated record " + std::to_string(r + 1) + " in field " + fields_[i].name, pos);
            if (pl.slot == Slot::VarBytes || pl.slot == Slot::VarWide) {
                const std::size_t at = pos;
                const std::uint32_t n = loadLength(p + pos, pl.size);
                pos += pl.size;
                if (n > size - pos)
                    fault("value of field " + fields_[i].name + " in record " + std::to_string(r + 1) +
                             " runs past the end: " + std::to_string(n) + " bytes, " +
                             std::to_string(size - pos) + " left",
                         at);
                if (pl.slot == Slot::VarWide && n % 2)
                    fault("wide string of field " + fields_[i].name + " in record " +
                             std::to_string(r + 1) + " has the odd length " + std::to_string(n),
                         at);
                if (keep)
                    arena[i] += n;
                pos += n;
                continue;
            }
            if (keep && pl.slot >= Slot::FixedString) {
                switch (pl.slot) {
                case Slot::FixedString: arena[i] += fixedStringLength(p + pos, pl.size); break;
                case Slot::FixedWide: arena[i] += fixedWideLength(p + pos, pl.size); break;
                case Slot::FixedBytes: arena[i] += pl.size; break;
                default:
                    // Only Bcd reaches this case. The decimal text is made here to check the value
                    // and count its characters, then dropped; the second pass makes it again.
                    if (const char* why = decimal::decodeBcd(p + pos, pl.minScale, bcdText))
                        fault("BCD value of field " + fields_[i].name + " in record " +
                                 std::to_string(r + 1) + " is not readable: it has " + why,
                             pos);
                    arena[i] += bcdText.size();
                }
            }
            pos += pl.size;
        }
    }
    pos_ = pos;
    keptRows_ = kept;
    // The ends of the values and Sink::fill are 32-bit offsets, so each column's total has to fit
    // them before anything is copied.
    for (std::size_t i = 0; i < fieldCount; ++i)
        if (arenaBytes_[i] > std::numeric_limits<std::uint32_t>::max())
            fault("field " + fields_[i].name + " holds more than 4 GiB of values", recordsAt_);
}

namespace {
// Most values are short: one 16-byte move where both sides have the room
// (the bytes past n are overwritten by the values that follow), a call to
// memcpy otherwise.
inline void copyValue(char* to, const char* toEnd, const unsigned char* from,
                      const unsigned char* fromEnd, std::size_t n) {
    // The room is measured to the end of this column's arena. A 5-byte value with 10 bytes of room
    // left is therefore copied exactly, and the wide move cannot write past the arena.
    if (n <= 16 && toEnd - to >= 16 && fromEnd - from >= 16)
        std::memcpy(to, from, 16);
    else
        std::memcpy(to, from, n);
}
} // namespace

// A null cell of a kept row.
inline void putNull(Sink& s, std::size_t row) {
    // Row 70 is bit 6 of word 1.
    s.nulls[row >> 6] |= std::uint64_t(1) << (row & 63);
    // A null in a column of bytes still needs its end, equal to the previous one, or the next
    // value would have no known start.
    if (s.ends)
        s.ends[row] = s.fill;
}

// A length-prefixed value of a kept row (its prefix already read).
inline void putVarying(Sink& s, std::size_t row, const unsigned char* from, const unsigned char* end,
                       std::uint32_t n) {
    // The values "ab", null and "cde" leave the ends 2, 2 and 5, so the third value is the bytes
    // from 2 up to 5.
    copyValue(s.arena + s.fill, s.arenaEnd, from, end, n);
    s.fill += n;
    s.ends[row] = s.fill;
}

// A fixed-size value of a kept row: a word, or bytes for the texts and
// decimals kept in the arena.
inline void putFixed(Sink& s, std::size_t row, const unsigned char* v, std::string& bcdText) {
    std::uint64_t word = 0;
    switch (s.slot) {
    // Signed values go through int64 to keep their sign: the byte 0xFF becomes -1 in all 64 bits
    // here, but 255 under U1.
    case Slot::I1: word = std::uint64_t(std::int64_t(std::int8_t(v[0]))); break;
    case Slot::I2: word = std::uint64_t(std::int64_t(load<std::int16_t>(v))); break;
    case Slot::I4: word = std::uint64_t(std::int64_t(load<std::int32_t>(v))); break;
    case Slot::I8:
    case Slot::U8:
    case Slot::Word8: word = load<std::uint64_t>(v); break;
    case Slot::U1: word = v[0]; break;
    case Slot::U2: word = load<std::uint16_t>(v); break;
    case Slot::U4: word = load<std::uint32_t>(v); break;
    case Slot::Bool: {
        bool set = false;
        for (std::size_t k = 0; k < s.size; ++k)
            set |= v[k] != 0;
        word = set;
        break;
    }
    // The fixed-size slots kept as bytes. Varying ones do not come here, as copyRecords hands them
    // to putVarying.
    default: {
        const unsigned char* bytes = v;
        std::size_t n = s.size;
        if (s.slot == Slot::FixedString) {
            n = fixedStringLength(v, s.size);
        } else if (s.slot == Slot::FixedWide) {
            n = fixedWideLength(v, s.size);
        } else if (s.slot == Slot::Bcd) {
            // The result is not tested, because scanRecords has already decoded the same bytes
            // with the same scale for every kept row.
            decimal::decodeBcd(v, s.minScale, bcdText);
            bytes = reinterpret_cast<const unsigned char*>(bcdText.data());
            n = bcdText.size();
        }
        std::memcpy(s.arena + s.fill, bytes, n);
        s.fill += std::uint32_t(n);
        s.ends[row] = s.fill;
        return;
    }
    }
    s.words[row] = word;
}

// The packet's columns sized for the kept rows, and where each one's values go.
std::vector<Sink> Reader::makeSinks(DataPacket::Impl& d) const {
    const std::size_t fieldCount = fields_.size();
    std::vector<Sink> sinks(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        Column& c = d.columns[i];
        // bytes has to agree with the slot. For text, byte and BCD slots the copy writes to ends
        // and the arena, for the others to words, and only the storage made here exists.
        if (c.bytes) {
            c.ends.resize(keptRows_);
            c.arena.resize(arenaBytes_[i]);
        } else {
            c.words.resize(keptRows_);
        }
        // One bit a row, rounded up to whole words: 64 rows take one word and 65 take two. A clear
        // bit means that the value is present.
        c.nulls.assign((keptRows_ + 63) / 64, 0);
        // The addresses are taken after the resizing above, which may move a vector's storage.
        sinks[i] = {plans_[i].slot, plans_[i].size, plans_[i].minScale, c.words.data(),
                    c.bytes ? c.ends.data() : nullptr, c.arena.data(), c.arena.data() + c.arena.size(),
                    c.nulls.data(), 0};
    }
    return sinks;
}

// The second pass: the first one has checked every length, so this one only copies.
void Reader::copyRecords(std::int32_t count, DataPacket::Impl& d) {
    const std::size_t fieldCount = fields_.size();
    const std::size_t mapBytes = (fieldCount + 3) / 4;
    std::vector<Sink> sinks = makeSinks(d);
    std::string bcdText;
    const unsigned char* const p = p_;
    const unsigned char* const end = p_ + size_;
    // Goes back to the first record. From here the steps must match those of scanRecords exactly,
    // since no length is checked again.
    std::size_t pos = recordsAt_;
    std::size_t row = 0;
    Sink* const sink = sinks.data();
    for (std::int32_t r = 0; r < count; ++r) {
        const bool keep = isCurrentRow(p[pos]);
        const unsigned char* map = p + pos + 1;
        pos += 1 + mapBytes;
        for (std::size_t i = 0; i < fieldCount; ++i) {
            Sink& s = sink[i];
            const unsigned mark = (map[i / 4] >> ((i % 4) * 2)) & 3u;
            if (mark != 0) {
                if (keep)
                    putNull(s, row);
                continue;
            }
            const unsigned char* v = p + pos;
            if (s.slot == Slot::VarBytes || s.slot == Slot::VarWide) {
                const std::uint32_t n = loadLength(v, s.size);
                // The cursor moves on whether or not the row is kept; only the writing depends on
                // it.
                pos += s.size + n;
                if (keep)
                    putVarying(s, row, v + s.size, end, n);
                continue;
            }
            pos += s.size;
            if (keep)
                putFixed(s, row, v, bcdText);
        }
        // Counts kept rows only. If the first and third of three records are kept, they become
        // rows 0 and 1.
        row += keep;
    }
    pos_ = pos;
}

// Reads the header, the fields and the dataset's properties, then scans the records, and only
// after that makes the columns and fills them. A malformed record is therefore found before any
// storage for rows is allocated.
DataPacket Reader::read() {
    if (size_ < kHeaderSize)
        fault("truncated header: " + std::to_string(size_) + " bytes, 24 needed", size_);
    if (std::memcmp(p_, kBinarySignature, 4) != 0)
        fault("wrong signature", 0);
    // Jumps over bytes 4 to 11 without checking them. The field count is at 12 and the record
    // count at 14; bytes 18 to 21 are passed over in the same way.
    pos_ = 12;
    const std::uint16_t fieldCount = u16();
    const std::int32_t recordCount = i32();
    pos_ = 22;
    const std::uint16_t headerSize = u16();
    // Must come before the count is converted to unsigned below, where -1 would turn into a huge
    // number.
    if (recordCount < 0)
        fault("negative record count " + std::to_string(recordCount), 14);

    // A descriptor takes at least its name's length byte and four words.
    if (std::size_t(fieldCount) * 9 > left())
        fault("truncated field list: " + std::to_string(fieldCount) +
                  " fields cannot fit the " + std::to_string(left()) + " bytes left",
              pos_);
    fields_.reserve(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i)
        fields_.push_back(field());

    need(2, "dataset properties");
    const std::uint16_t propCount = u16();
    std::vector<Property> props = properties(propCount, Owner{"the dataset", {}});
    // The offset in the header has to match where reading really ended. It has 16 bits, so
    // descriptors that end beyond byte 65535 are refused here.
    if (pos_ != headerSize)
        fault("the header gives " + std::to_string(headerSize) +
                  " as the offset of the first record, but the field list and properties end",
              pos_);

    recordsAt_ = pos_;
    // The status byte and the null map are there even when every value is null. With five fields
    // that is 1 + 2 = 3 bytes, so ten records need at least 30.
    const std::uint64_t minRecord = 1 + (fieldCount + 3) / 4;
    if (std::uint64_t(recordCount) * minRecord > left())
        fault("record count " + std::to_string(recordCount) + " runs past the end: " +
                  std::to_string(left()) + " bytes left for the records",
              pos_);
    scanRecords(recordCount);
    // The records must use up the input exactly; extra bytes at the end are a fault, not ignored.
    if (pos_ != size_)
        fault(std::to_string(size_ - pos_) + " bytes left over after the last record", pos_);

    auto d = std::make_unique<DataPacket::Impl>();
    d->columns = makeColumns(fields_);
    d->rows = keptRows_;
    copyRecords(recordCount, *d);
    // Moved only now, because copyRecords and makeSinks still take the number of fields from
    // fields_.
    d->fields = std::move(fields_);
    d->properties = std::move(props);
    return PacketAccess::make(std::move(d));
}

} // namespace

// The packet returned holds its own copies of the names and values, so bytes only has to stay
// valid during the call. Malformed input leaves as a PacketFault.
DataPacket readBinaryPacket(std::string_view bytes) { return Reader(bytes).read(); }

} // namespace zel
