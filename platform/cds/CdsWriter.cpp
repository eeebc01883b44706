/*
 * Serialises a DataPacket to a binary or an XML string and can save the result to a file. Both
 * forms first describe the fields, then the dataset's properties, then walk the rows cell by cell.
 * The binary path collects its output in a Bytes buffer and fills in the header size once the
 * descriptors are done; the XML path first fixes one attribute name per field and uses it in the
 * metadata and in the rows. A value or definition that the chosen form cannot hold ends in refuse,
 * which throws, so no partial result is returned.
 */
#include "platform/cds/CdsWriter.h"

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/DataPacket_p.h"
#include "platform/cds/Decimal_p.h"
#include "platform/cds/PacketReaders_p.h"
#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace zel {

namespace {

// Being noreturn, it lets callers go on as if the checked condition held, and lets propertyText
// end without a return.
[[noreturn]] void refuse(const std::string& why) {
    throw EDataPacketError("cannot write the data packet: " + why, why);
}

// Rows are indexed from 0 but named from 1 in messages.
std::string rowText(std::size_t row) { return "row " + std::to_string(row + 1); }

// Binary ----------------------------------------------------------------

class Bytes {
public:
    std::string out;
    // The argument's type sets how many bytes go out, so callers cast to the exact width. The
    // bytes are copied in the machine's order, which has to be little-endian to match the format.
    template <class T> void put(T v) {
        char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.append(b, sizeof v);
    }
    // Writes the low bytes of v, lowest first on a little-endian machine. A negative integer
    // survives the cut: -2 in 2 bytes is FE FF. The size must not exceed 8, the length of the
    // buffer.
    void putLow(std::uint64_t v, unsigned size) {
        char b[8];
        std::memcpy(b, &v, 8);
        out.append(b, size);
    }
    // One length byte and then the text, hence the limit of 255.
    void name(const std::string& n, const std::string& what) {
        if (n.size() > 255)
            refuse(what + " is " + std::to_string(n.size()) + " bytes long, more than 255");
        out.push_back(char(n.size()));
        out += n;
    }
};

// Called before the descriptor is written, so that putValue can take the field's size as valid for
// its type.
void checkField(const FieldDef& f) {
    const unsigned s = f.size;
    switch (sizeFault(f.type, f.varying, s)) {
    case SizeFault::None: return;
    case SizeFault::VaryingNotText:
        refuse("field " + f.name + " is marked varying, which only strings and bytes can be");
    case SizeFault::BadPrefix:
        refuse("field " + f.name + " has a length prefix of " + std::to_string(s) +
               " bytes (1, 2 or 4 expected)");
    default:
        refuse("field " + f.name + " has the size " + std::to_string(s) +
               ", which its type does not take");
    }
}

void putProperty(Bytes& b, const Property& p, const std::string& owner) {
    const std::string what = "property " + p.name + " of " + owner;
    b.name(p.name, "the name of " + what);
    b.put(p.size);
    b.put(p.type);
    // Array bit: a 32-bit count, then the elements with no prefix of their own, so each must be
    // exactly p.size bytes. Three 2-byte values take 4 + 6 bytes.
    if (p.type & 0x80) {
        b.put(std::uint32_t(p.values.size()));
        for (const auto& v : p.values) {
            if (v.size() != p.size)
                refuse(what + " has a value of " + std::to_string(v.size()) + " bytes, not " +
                       std::to_string(p.size));
            b.out += v;
        }
        return;
    }
    if (p.values.size() != 1)
        refuse(what + " has " + std::to_string(p.values.size()) + " values, not one");
    const std::string& v = p.values[0];
    // Varying bit: here p.size is the width of the length prefix, not of the value.
    if (p.type & 0x40) {
        if (p.size != 1 && p.size != 2 && p.size != 4)
            refuse(what + " has a length prefix of " + std::to_string(p.size) + " bytes");
        // With a 1-byte prefix 255 bytes pass and 256 are refused. Width 4 skips the test, because
        // a shift by 32 would be undefined where size_t has 32 bits.
        if (p.size < 4 && v.size() >= (std::size_t(1) << (8 * p.size)))
            refuse(what + " is too long for its length prefix");
        b.putLow(v.size(), p.size);
    } else if (v.size() != p.size) {
        refuse(what + " has a value of " + std::to_string(v.size()) + " bytes, not " +
               std::to_string(p.size));
    }
    b.out += v;
}

// Builds an unsigned integer property in 2 bytes, or 4 when the value needs them: 300 becomes 2C
// 01, and 70000 becomes 70 11 01 00. Callers pass positive values, so no sign is lost.
Property integerProperty(const char* name, int v) {
    Property p;
    p.name = name;
    p.type = 0x02;
    p.size = v > 0xFFFF ? 4 : 2;
    p.values.emplace_back(p.size, '\0');
    std::memcpy(p.values[0].data(), &v, p.size);
    return p;
}

// Type 0x49 is String (9) with the varying bit 0x40, so size is the prefix width: 1 up to 255
// bytes of text, else 2.
Property textProperty(const char* name, const std::string& v) {
    Property p;
    p.name = name;
    p.type = 0x49;
    p.size = v.size() > 0xFF ? 2 : 1;
    p.values.push_back(v);
    return p;
}

// The descriptor's own properties: those kept as members, then the rest.
std::vector<Property> fieldProperties(const FieldDef& f) {
    // Zero or empty members are left out, as they are the defaults of FieldDef.
    std::vector<Property> props;
    if (f.width > 0)
        props.push_back(integerProperty("WIDTH", f.width));
    if (f.decimals > 0)
        props.push_back(integerProperty("DECIMALS", f.decimals));
    if (!f.subtype.empty())
        props.push_back(textProperty("SUBTYPE", f.subtype));
    props.insert(props.end(), f.properties.begin(), f.properties.end());
    return props;
}

// Writes one cell that is not null; toBinary skips the others. A column keeps its cells either as
// 64-bit words or as bytes, and c.bytes tells which.
void putValue(Bytes& b, const FieldDef& f, const Column& c, std::size_t row) {
    if (!c.bytes) {
        const std::uint64_t w = c.words[row];
        switch (f.type) {
        case FieldType::Int: {
            const auto v = std::int64_t(w);
            // One byte holds -128 to 127. Size 8 skips the test: every value fits, and the shift
            // by 63 would leave no room for the bound.
            if (f.size < 8 && (v < -(std::int64_t(1) << (8 * f.size - 1)) ||
                               v >= (std::int64_t(1) << (8 * f.size - 1))))
                refuse("field " + f.name + " of " + rowText(row) + " holds " + std::to_string(v) +
                       ", out of the range of " + std::to_string(f.size) + " bytes");
            return b.putLow(w, f.size);
        }
        case FieldType::UInt:
            // Two bytes take 65535 and refuse 65536. At size 8 the shift by 64 would be undefined.
            if (f.size < 8 && w >= (std::uint64_t(1) << (8 * f.size)))
                refuse("field " + f.name + " of " + rowText(row) + " holds " + std::to_string(w) +
                       ", out of the range of " + std::to_string(f.size) + " bytes");
            return b.putLow(w, f.size);
        // Any nonzero word is written as 1.
        case FieldType::Boolean: return b.putLow(w ? 1 : 0, f.size);
        // For Float and DateTime the word is the bit pattern of a double, so it is copied and not
        // converted.
        default: return b.putLow(w, f.size);
        }
    }
    const std::string_view v = c.cellBytes(row);
    if (f.type == FieldType::Bcd) {
        unsigned char rec[decimal::kBcdSize];
        // The cell is decimal text; the record has a fixed length and so goes out without a
        // prefix.
        if (!decimal::encodeBcd(v, decimal::precisionFor(f, v), rec))
            refuse("field " + f.name + " of " + rowText(row) + " holds " + std::string(v) +
                   ", which a BCD record cannot hold");
        b.out.append(reinterpret_cast<const char*>(rec), sizeof rec);
        return;
    }
    if (f.varying) {
        // The length has to fit its prefix, or a reader would lose its place in all that follows:
        // 255 bytes is the most for a 1-byte prefix.
        if (f.size < 4 && v.size() >= (std::size_t(1) << (8 * f.size)))
            refuse("field " + f.name + " of " + rowText(row) + " holds " + std::to_string(v.size()) +
                   " bytes, more than its " + std::to_string(f.size) + "-byte length can say");
        b.putLow(v.size(), f.size);
        b.out.append(v);
        return;
    }
    // A fixed field: a string is padded with NULs, bytes fill it exactly.
    const bool padded = f.type != FieldType::Bytes;
    // "abc" in a String of size 10 gets seven NULs. Bytes cannot be padded, since the added zeros
    // would look like data.
    if (v.size() > f.size || (!padded && v.size() != f.size))
        refuse("field " + f.name + " of " + rowText(row) + " holds " + std::to_string(v.size()) +
               " bytes, but its values take " + std::to_string(f.size));
    // Wide strings are exempt because their code units contain zero bytes: "A" is 41 00.
    if (padded && v.find('\0') != std::string_view::npos && f.type == FieldType::String)
        refuse("field " + f.name + " of " + rowText(row) + " holds a NUL, which ends a fixed string");
    b.out.append(v);
    b.out.append(f.size - v.size(), '\0');
}

// XML -------------------------------------------------------------------

bool isXmlName(std::string_view n) {
    if (n.empty())
        return false;
    // Narrower than XML itself: ASCII letters, digits and a few signs, with no colon and no
    // accented letters. Other names get a made-up attribute name or are refused, depending on the
    // caller.
    auto first = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto rest = [&](char c) { return first(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    if (!first(n[0]))
        return false;
    for (char c : n)
        if (!rest(c))
            return false;
    // Names starting with "xml" are reserved.
    return !(n.size() >= 3 && (n[0] | 0x20) == 'x' && (n[1] | 0x20) == 'm' && (n[2] | 0x20) == 'l');
}

// Appends a code point as UTF-8, escaped for an attribute value.
bool putChar(std::string& out, char32_t u) {
    // Tab and line ends go out as character references, because an XML parser turns raw ones
    // inside an attribute value into blanks.
    switch (u) {
    case '&': out += "&amp;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    case '"': out += "&quot;"; return true;
    case '\t': out += "&#9;"; return true;
    case '\n': out += "&#10;"; return true;
    case '\r': out += "&#13;"; return true;
    default: break;
    }
    // Refuses the other control characters, lone surrogates and values beyond Unicode. Nothing has
    // been appended at this point.
    if (u < 0x20 || u == 0xFFFE || u == 0xFFFF || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
        return false;
    // The usual UTF-8 split into groups of six bits: U+20AC becomes E2 82 AC.
    if (u < 0x80) {
        out.push_back(char(u));
    } else if (u < 0x800) {
        out.push_back(char(0xC0 | (u >> 6)));
        out.push_back(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(char(0xE0 | (u >> 12)));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (u >> 18)));
        out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    }
    return true;
}

// A Windows-1252 text; false at a character XML cannot carry.
bool putText(std::string& out, std::string_view s, char32_t& bad) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t u = c;
        // Bytes below 0x80 equal their code points; the others go through the code page, where
        // 0x80 is the euro sign, U+20AC. On failure the text before the bad character is already
        // in out, so the caller must drop it.
        if (c >= 0x80)
            u = toQString(s.substr(i, 1)).at(0).unicode();
        if (!putChar(out, u)) {
            bad = u;
            return false;
        }
    }
    return true;
}

bool putWide(std::string& out, std::string_view bytes, char32_t& bad) {
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        char16_t c;
        // Copied with memcpy because the view may start at an odd address.
        std::memcpy(&c, bytes.data() + 2 * i, 2);
        char32_t u = c;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate
        // without its partner stays as it is, and putChar refuses it.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            char16_t d;
            std::memcpy(&d, bytes.data() + 2 * i + 2, 2);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d) - 0xDC00);
                ++i;
            }
        }
        if (!putChar(out, u)) {
            bad = u;
            return false;
        }
    }
    return true;
}

std::string hexOf(char32_t u) {
    char b[16];
    std::snprintf(b, sizeof b, "U+%04X", unsigned(u));
    return b;
}

template <class T> void putNumber(std::string& out, T v) {
    // to_chars ignores the locale, so the decimal sign is a point, and for a double it gives the
    // shortest text that reads back as the same value. Forty characters are enough for that and
    // for 64-bit integers.
    char b[40];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

void putDigits(std::string& out, std::int64_t v, int width) {
    char b[24];
    // Digits come out last first and are then appended in reverse, after the leading zeros: 5 at
    // width 3 gives "005". The loop runs at least once so that 0 has a digit. The value must not
    // be negative.
    int n = 0;
    do {
        b[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < width; ++i)
        out.push_back('0');
    while (n)
        out.push_back(b[--n]);
}

// Writes yyyymmdd without separators, so day 1 is "00010101". The year limits keep it to four
// digits.
bool putDate(std::string& out, std::int64_t dayNumber) {
    const CivilDate c = civilFromDayNumber(dayNumber);
    if (c.year < 1 || c.year > 9999)
        return false;
    putDigits(out, c.year, 4);
    putDigits(out, c.month, 2);
    putDigits(out, c.day, 2);
    return true;
}

// The milliseconds follow the seconds directly: 45,296,789 gives "12:34:56789". Returns false,
// with nothing appended, when clockFromMs rejects the value.
bool putTime(std::string& out, std::int64_t ms) {
    ClockTime t;
    if (!clockFromMs(ms, t))
        return false;
    putDigits(out, t.hour, 2);
    out.push_back(':');
    putDigits(out, t.minute, 2);
    out.push_back(':');
    putDigits(out, t.second, 2);
    putDigits(out, t.ms, 3);
    return true;
}

// A property's value as XML text: integers in decimal (arrays separated by
// blanks), texts as they are.
std::string propertyText(const Property& p, const std::string& owner) {
    // Drops the varying and array bits and leaves the base type, numbered as in FieldType.
    const unsigned base = p.type & 0x3F;
    std::string out;
    if (base == 1 || base == 2) {
        for (const auto& v : p.values) {
            // Allows sizes of 1, 2, 4 and 8: v & (v - 1) is zero just for powers of two, while 3 &
            // 2 is not. The cap at 8 also protects the copy into u.
            if (v.empty() || v.size() > 8 || (v.size() & (v.size() - 1)))
                refuse("property " + p.name + " of " + owner + " has an integer of " +
                       std::to_string(v.size()) + " bytes");
            std::uint64_t u = 0;
            std::memcpy(&u, v.data(), v.size());
            if (!out.empty())
                out.push_back(' ');
            // Moves the value's sign bit to the top and shifts back to extend it: the single byte
            // FE is shifted by 56 both ways and gives -2.
            if (base == 1 && v.size() < 8) {
                const unsigned shift = unsigned(64 - 8 * v.size());
                putNumber(out, std::int64_t(u << shift) >> shift);
            } else if (base == 1) {
                putNumber(out, std::int64_t(u));
            } else {
                putNumber(out, u);
            }
        }
        return out;
    }
    if (base == 9 && !(p.type & 0x80) && p.values.size() == 1) {
        char32_t bad = 0;
        const std::string& v = p.values[0];
        // The text ends at its first NUL; without one, find returns npos and substr keeps it all.
        if (!putText(out, std::string_view(v).substr(0, v.find('\0')), bad))
            refuse("property " + p.name + " of " + owner + " holds " + hexOf(bad) +
                   ", which XML cannot carry");
        return out;
    }
    refuse("property " + p.name + " of " + owner + " has the type code " + std::to_string(p.type) +
           ", which XML cannot carry");
}

// The value goes in unchanged, so the caller must already have escaped it; a quote in it would end
// the attribute.
void putAttribute(std::string& out, std::string_view name, std::string_view escapedValue) {
    out.push_back(' ');
    out.append(name);
    out += "=\"";
    out.append(escapedValue);
    out.push_back('"');
}

// Attribute names for the fields: the name itself when it is an XML name,
// else one made from it (the field then also carries its fieldname).
std::vector<std::string> attributeNames(const std::vector<FieldDef>& fields) {
    std::vector<std::string> names;
    // RowState is taken from the start, so a field of that name becomes "RowState_2".
    std::unordered_set<std::string> used = {"RowState"};
    auto taken = [&](const std::string& n) { return used.count(n) != 0; };
    for (const auto& f : fields) {
        std::string n = f.name;
        // "Total Net" becomes "Total_Net", and "2nd" becomes "F_2nd" since a name cannot start
        // with a digit. Fields are handled in order, so of two equal names the first keeps it.
        if (!isXmlName(n) || taken(n)) {
            for (char& c : n)
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                    c = '_';
            if (n.empty() || !isXmlName(n))
                n = "F_" + n;
            const std::string stem = n;
            // Counts up from 2 until the name is free, because XML forbids the same attribute
            // twice in one element.
            for (int i = 2; taken(n); ++i)
                n = stem + "_" + std::to_string(i);
        }
        used.insert(n);
        names.push_back(std::move(n));
    }
    return names;
}

void putXmlValue(std::string& out, const FieldDef& f, const Column& c, std::size_t row) {
    auto bad = [&](const std::string& why) {
        refuse("field " + f.name + " of " + rowText(row) + " " + why);
    };
    if (c.bytes) {
        const std::string_view v = c.cellBytes(row);
        char32_t ch = 0;
        switch (f.type) {
        // Decimal text has digits, a minus and a point, none of which needs escaping.
        case FieldType::Bcd: out.append(v); return;
        case FieldType::WideString:
            if (!putWide(out, v, ch))
                bad("holds " + hexOf(ch) + ", which XML cannot carry");
            return;
        case FieldType::Bytes:
            // Bytes with the subtype "Text" are written as readable text by the default case; the
            // rest become base64, whose characters need no escaping.
            if (f.subtype != "Text") {
                out += QByteArray::fromRawData(v.data(), qsizetype(v.size())).toBase64().toStdString();
                return;
            }
            [[fallthrough]];
        default:
            if (!putText(out, v, ch))
                bad("holds " + hexOf(ch) + ", which XML cannot carry");
            return;
        }
    }
    const std::uint64_t w = c.words[row];
    switch (f.type) {
    case FieldType::Int: putNumber(out, std::int64_t(w)); return;
    case FieldType::UInt: putNumber(out, w); return;
    case FieldType::Boolean: out += w ? "TRUE" : "FALSE"; return;
    case FieldType::Float: putNumber(out, bitsDouble(w)); return;
    case FieldType::Date:
        if (!putDate(out, std::int64_t(w)))
            bad("holds a date outside the years 1 to 9999");
        return;
    case FieldType::Time:
        if (!putTime(out, std::int64_t(w)))
            bad("holds a time outside the day");
        return;
    case FieldType::DateTime: {
        // Rounded to whole milliseconds. The negated test below also catches NaN, which fails
        // every comparison, and its upper bound keeps the cast to int64 in range; putDate then
        // checks the year.
        const double ms = std::round(bitsDouble(w));
        // Years 1 to 9999 only, which also keeps the division below exact.
        if (!(ms >= double(kMsPerDay) && ms < 3.2e17))
            bad("holds a date-time outside the years 1 to 9999");
        const auto total = std::int64_t(ms);
        const std::int64_t day = total / kMsPerDay;
        if (!putDate(out, day))
            bad("holds a date-time outside the years 1 to 9999");
        // Midnight is written as the date alone. 131,696,789 ms is day 1 with 45,296,789 left,
        // hence "00010101T12:34:56789". The remainder is less than a day, so putTime's result is
        // not tested.
        if (const std::int64_t t = total - day * kMsPerDay) {
            out.push_back('T');
            putTime(out, t);
        }
        return;
    }
    default: return;
    }
}

// A field text (name, SUBTYPE) as an attribute value.
std::string fieldText(const FieldDef& f, const std::string& text, const char* what) {
    std::string value;
    char32_t bad = 0;
    if (!putText(value, text, bad))
        refuse(std::string(what) + " of field " + f.name + " holds " + hexOf(bad) +
               ", which XML cannot carry");
    return value;
}

// One FIELD of the METADATA: its names, type, the descriptor's members,
// then its other properties.
void putXmlField(std::string& out, const FieldDef& f, const std::string& attr) {
    // Attributes this function may write itself. A property with one of these names could repeat
    // an attribute, and the element would no longer be well-formed.
    static const char* const kReserved[] = {"attrname", "fieldname", "fieldtype", "WIDTH",
                                            "DECIMALS", "SUBTYPE",   "required",  "readonly",
                                            "hidden",   "linkfield"};
    out += "<FIELD";
    // The real name is given separately when the attribute name had to be made up.
    if (attr != f.name)
        putAttribute(out, "fieldname", fieldText(f, f.name, "the name"));
    putAttribute(out, "attrname", attr);
    putAttribute(out, "fieldtype", CdsWriter::xmlFieldType(f));
    if (!f.subtype.empty())
        putAttribute(out, "SUBTYPE", fieldText(f, f.subtype, "the SUBTYPE"));
    if (f.width > 0)
        putAttribute(out, "WIDTH", std::to_string(f.width));
    if (f.decimals > 0)
        putAttribute(out, "DECIMALS", std::to_string(f.decimals));
    static const std::pair<unsigned, const char*> kFlags[] = {{kFieldRequired, "required"},
                                                              {kFieldReadOnly, "readonly"},
                                                              {kFieldHidden, "hidden"},
                                                              {kFieldLink, "linkfield"}};
    // A clear flag is shown by leaving its attribute out; "false" is not written.
    for (const auto& [bit, name] : kFlags)
        if (f.attributes & bit)
            putAttribute(out, name, "true");
    for (const Property& p : f.properties) {
        bool reserved = !isXmlName(p.name);
        for (const char* r : kReserved)
            reserved |= p.name == r;
        if (reserved)
            refuse("property " + p.name + " of field " + f.name + " has no XML form");
        putAttribute(out, p.name, propertyText(p, "field " + f.name));
    }
    out += "/>";
}

void putXmlParams(std::string& out, const std::vector<Property>& properties) {
    out += "<PARAMS";
    for (const Property& p : properties) {
        // No reserved names here, since PARAMS has no attributes but these properties.
        if (!isXmlName(p.name))
            refuse("property " + p.name + " of the dataset has no XML form");
        putAttribute(out, p.name, propertyText(p, "the dataset"));
    }
    out += "/>";
}

// One ROW: an attribute for each field that is not null.
void putXmlRow(std::string& out, const DataPacket::Impl& d, const std::vector<std::string>& attrs,
               std::size_t r) {
    out += "<ROW";
    for (std::size_t i = 0; i < d.columns.size(); ++i) {
        // Leaving the attribute out is what marks a null; an empty string still writes name="" and
        // so stays distinct.
        if (d.columns[i].isNull(r))
            continue;
        out.push_back(' ');
        out += attrs[i];
        out += "=\"";
        putXmlValue(out, d.fields[i], d.columns[i], r);
        out.push_back('"');
    }
    out += "/>";
}

} // namespace

std::string CdsWriter::xmlFieldType(const FieldDef& f) {
    // An integer field with size 0 is taken as 4 bytes wide. Sizes are not checked here, unlike in
    // toBinary.
    switch (f.type) {
    case FieldType::Int: return "i" + std::to_string(f.size ? f.size : 4);
    case FieldType::UInt: return "ui" + std::to_string(f.size ? f.size : 4);
    case FieldType::Boolean: return "boolean";
    case FieldType::Float: return "r8";
    case FieldType::Bcd: return "fixed";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::DateTime: return "dateTime";
    case FieldType::String: return "string";
    case FieldType::WideString: return "string.uni";
    case FieldType::Bytes: return "bin.hex";
    }
    return "unknown";
}

std::string CdsWriter::toBinary(const DataPacket& packet) {
    const DataPacket::Impl& d = PacketAccess::impl(packet);
    if (d.fields.size() > 0xFFFF)
        refuse(std::to_string(d.fields.size()) + " fields, more than 65535");
    // The count goes out as a signed 32-bit number, so a larger one would turn negative.
    if (d.rows > std::size_t(std::numeric_limits<std::int32_t>::max()))
        refuse(std::to_string(d.rows) + " rows, more than a record count can say");
    Bytes b;
    b.out.reserve(1024);
    b.out.append(reinterpret_cast<const char*>(kBinarySignature), 4);
    b.put(std::int32_t(1));
    b.put(std::int32_t(24));
    b.put(std::uint16_t(d.fields.size()));
    b.put(std::int32_t(d.rows));
    b.put(std::int32_t(3));
    // These two bytes are at offset 22, after 4 + 4 + 4 + 2 + 4 + 4 bytes; a change to the puts
    // above must also move the offset used when they are filled in.
    b.put(std::uint16_t(0)); // the header size, once known
    for (const FieldDef& f : d.fields) {
        checkField(f);
        b.name(f.name, "the name of field " + f.name);
        b.put(f.size);
        // The varying flag becomes bit 0x40 of the type code: a varying String is 0x49.
        b.put(std::uint16_t(unsigned(f.type) | (f.varying ? 0x40 : 0)));
        b.put(f.attributes);
        const std::vector<Property> props = fieldProperties(f);
        if (props.size() > 0xFFFF)
            refuse("field " + f.name + " has more than 65535 properties");
        b.put(std::uint16_t(props.size()));
        for (const Property& p : props)
            putProperty(b, p, "field " + f.name);
    }
    if (d.properties.size() > 0xFFFF)
        refuse("the dataset has more than 65535 properties");
    b.put(std::uint16_t(d.properties.size()));
    for (const Property& p : d.properties)
        putProperty(b, p, "the dataset");
    // Can be checked only now, when all descriptors and properties are in the buffer and before
    // any row is added.
    if (b.out.size() > 0xFFFF)
        refuse("the field list and properties take " + std::to_string(b.out.size()) +
               " bytes, more than the header's 65535");
    const auto headerSize = std::uint16_t(b.out.size());
    std::memcpy(b.out.data() + 22, &headerSize, 2);

    // Used just to reserve memory: per row a status byte and the null map, then the fixed values,
    // or the stored bytes plus their prefixes. A wrong figure costs time, not correctness.
    std::size_t estimate = d.rows * (1 + (d.fields.size() + 3) / 4);
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        estimate += d.columns[i].bytes ? d.columns[i].arena.size() + d.rows * d.fields[i].size
                                       : d.rows * d.fields[i].size;
    b.out.reserve(b.out.size() + estimate);
    // Two bits per field, four fields to a byte, rounded up: 5 fields take 2 bytes.
    const std::size_t mapBytes = (d.fields.size() + 3) / 4;
    for (std::size_t r = 0; r < d.rows; ++r) {
        b.out.push_back('\0'); // unmodified
        // Kept as an index, since appending values may move the buffer and leave a pointer
        // dangling.
        const std::size_t mapAt = b.out.size();
        b.out.append(mapBytes, '\0');
        for (std::size_t i = 0; i < d.columns.size(); ++i) {
            if (d.columns[i].isNull(r)) {
                // Field 5 sets bit 2 of the map's second byte. A null cell has no value bytes at
                // all, so the map must agree exactly with what follows.
                b.out[mapAt + i / 4] = char(b.out[mapAt + i / 4] | (1 << ((i % 4) * 2)));
                continue;
            }
            putValue(b, d.fields[i], d.columns[i], r);
        }
    }
    // A member of a local object is not moved by a plain return, so the move avoids copying the
    // whole packet.
    return std::move(b.out);
}

std::string CdsWriter::toXml(const DataPacket& packet) {
    const DataPacket::Impl& d = PacketAccess::impl(packet);
    // Computed once, because metadata and rows must use the same names in the same field order.
    const std::vector<std::string> attrs = attributeNames(d.fields);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (std::size_t i = 0; i < d.fields.size(); ++i)
        putXmlField(out, d.fields[i], attrs[i]);
    out += "</FIELDS>";
    putXmlParams(out, d.properties);
    out += "</METADATA><ROWDATA>";
    for (std::size_t r = 0; r < d.rows; ++r)
        putXmlRow(out, d, attrs, r);
    out += "</ROWDATA></DATAPACKET>\n";
    return out;
}

void CdsWriter::writeFile(const std::string& path, const DataPacket& packet, PacketEncoding encoding) {
    // The packet is fully encoded before the file is touched, so a refused packet leaves an
    // existing file alone. That error passes through unchanged, without the path.
    const std::string data = encoding == PacketEncoding::Binary ? toBinary(packet) : toXml(packet);
    try {
        writeWholeFile(path, data);
    } catch (const EFileError& e) {
        throw EDataPacketError("cannot write the data packet " + pathForMessage(path) + ": " +
                                   e.reason(),
                               e.reason());
    }
}

} // namespace zel
