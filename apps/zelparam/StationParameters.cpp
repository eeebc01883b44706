/*
 * Turns FIELD=VALUE strings into a one-row data packet, built from scratch or laid over the packet
 * of an existing file. Both ways first sort the strings into one optional text per row of the
 * parameter table, then convert a text by its row's kind, describe or check the field that will
 * hold it, and build the packet last. The table's index ties the steps together. Input that fails
 * a check throws before the packet is built, so the caller gets a complete packet or none.
 */
#include "StationParameters.h"

#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

using namespace zel;

namespace {

enum class Kind { Colour, Text, Flag };

struct Parameter {
    const char* name;
    Kind kind;
    std::int64_t colour; // the keypad's colour without a file
    const char* text;    // its text without a file
    int width;           // the declared width; a longer value widens it
};

// The parameter table of the keypad, in its order, with the values it uses
// when there is no parameter file.
const Parameter kParameters[] = {
    {"INCOR1", Kind::Colour, 12960962, "", 0},
    {"INCOR2", Kind::Colour, 14737632, "", 0},
    {"INCOR3", Kind::Colour, 8683643, "", 0},
    {"INCOR4", Kind::Colour, 8421504, "", 0},
    {"INCOR5", Kind::Colour, 15658734, "", 0},
    {"INCOR6", Kind::Colour, 8388608, "", 0},
    {"CDFILIAL", Kind::Text, 0, "", 4},
    {"CDCAIXA", Kind::Text, 0, "", 3},
    {"IDESQUEMA", Kind::Text, 0, "002", 3},
    {"UTILIZAIMPFIS", Kind::Flag, 0, "", 0},
    {"IDTIPOPROX", Kind::Text, 0, "", 2},
};


// Built from the table, so the unknown-field message follows a row added there.
std::string names() {
    std::string s;
    for (const auto& p : kParameters)
        s += std::string(s.empty() ? "" : ", ") + p.name;
    return s;
}

// A colour: decimal, or hexadecimal after "0x" (0x00BBGGRR, as the
// platform writes colours); any 32-bit value.
std::optional<std::int32_t> colour(std::string_view v) {
    // A bare "0x" is too short for this branch; the decimal parse then stops at the x and refuses
    // it.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        std::uint32_t u;
        // Parsed unsigned so that the top bit may be set: 0xFFFFFFFF is accepted and returned as
        // -1. A sign after the 0x is refused.
        auto [p, ec] = std::from_chars(v.data() + 2, v.data() + v.size(), u, 16);
        if (ec != std::errc() || p != v.data() + v.size())
            return std::nullopt;
        return std::int32_t(u);
    }
    std::int32_t n;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end check refuses trailing characters: "12a" parses as 12 but stops before the a.
    if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        return std::nullopt;
    return n;
}

// Nullopt means neither list has the word, which keeps a mistyped flag from passing as false.
std::optional<bool> flag(std::string_view v) {
    for (const char* t : {"true", "t", "1", "y", "yes", "s", "sim"})
        if (zel::sameFieldName(v, t))
            return true;
    for (const char* f : {"false", "f", "0", "n", "no", "nao"})
        if (zel::sameFieldName(v, f))
            return false;
    return std::nullopt;
}

// The Windows-1252 bytes of a UTF-8 argument, or the reason there are none.
std::optional<std::string> text(std::string_view utf8, std::string& why) {
    const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Decoding replaces malformed bytes instead of failing, so only encoding back and comparing
    // reveals them.
    if (s.toUtf8() != QByteArray(utf8.data(), qsizetype(utf8.size()))) {
        why = "is not valid UTF-8";
        return std::nullopt;
    }
    std::string bytes = toWin1252(s);
    if (toQString(bytes) != s) {
        why = "holds a character that Windows-1252 cannot hold";
        return std::nullopt;
    }
    // Counted after conversion: an é is two bytes in UTF-8 but one here.
    if (bytes.size() > 255) {
        why = "is longer than 255 characters";
        return std::nullopt;
    }
    return bytes;
}

constexpr std::size_t kCount = std::size(kParameters);

// The value given for each parameter, in the table's order.
using Given = std::array<std::optional<std::string>, kCount>;

Given parseAssignments(const std::vector<std::string>& assignments) {
    Given given;
    for (const std::string& a : assignments) {
        // The first '=' splits, so a value may hold more of them: "CDCAIXA=a=b" gives "a=b".
        const auto eq = a.find('=');
        if (eq == std::string::npos)
            throw Exception("'" + a + "' is not FIELD=VALUE");
        const std::string_view name = std::string_view(a).substr(0, eq);
        std::size_t i = 0;
        while (i < kCount && !zel::sameFieldName(name, kParameters[i].name))
            ++i;
        if (i == kCount)
            throw Exception("unknown field '" + std::string(name) + "' (the fields are " + names() + ")");
        // Tests that a text was stored, not that it has characters: "CDCAIXA=" counts as given,
        // and a second CDCAIXA is refused.
        if (given[i])
            throw Exception(std::string(kParameters[i].name) + " is given twice");
        given[i] = a.substr(eq + 1);
    }
    return given;
}

// The parameter's value: the one given, checked and converted, else the
// keypad's own for a missing file.
Value valueOf(const Parameter& p, const std::optional<std::string>& given) {
    // The reasons appended below start with a verb because they finish this sentence.
    const std::string where = std::string(p.name) + ": '" + given.value_or("") + "' ";
    switch (p.kind) {
    case Kind::Colour: {
        // Narrowed to the 32 bits of the declared field, then widened to the integer type that a
        // Value carries.
        if (!given)
            return std::int64_t(std::int32_t(p.colour));
        const auto c = colour(*given);
        if (!c)
            throw Exception(where + "is not a whole number of 32 bits (decimal, or hexadecimal after 0x)");
        return std::int64_t(*c);
    }
    case Kind::Flag: {
        if (!given)
            return false;
        const auto b = flag(*given);
        if (!b)
            throw Exception(where + "is not a flag (true or false)");
        return *b;
    }
    case Kind::Text: {
        // Made a std::string so that the Value holds the alternative fieldOf takes out with
        // std::get.
        if (!given)
            return std::string(p.text);
        std::string why;
        auto t = text(*given, why);
        if (!t)
            throw Exception(where + why);
        return std::move(*t);
    }
    }
    // Reached only by a kind outside the three cases, each of which returns or throws.
    return Null{};
}

// The field the keypad's parameter file declares for the parameter, wide
// enough for the value.
FieldDef fieldOf(const Parameter& p, const Value& v) {
    FieldDef f;
    f.name = p.name;
    switch (p.kind) {
    case Kind::Colour:
        f.type = FieldType::Int;
        f.size = 4;
        break;
    case Kind::Flag:
        f.type = FieldType::Boolean;
        f.size = 2;
        break;
    case Kind::Text:
        f.type = FieldType::String;
        f.size = 1;
        f.varying = true;
        // Needs the value valueOf made for this same parameter; another alternative would make
        // std::get throw. For CDFILIAL, declared 4 wide, "01" keeps 4 and "000123" gives 6.
        f.width = std::max(p.width, int(std::get<std::string>(v).size()));
        break;
    }
    return f;
}

// The platform's locale of the station: Portuguese (Brazil).
Property localePtBr() {
    Property lcid;
    lcid.name = "LCID";
    lcid.type = 0x01;
    lcid.size = 4;
    const std::int32_t ptBr = 1046;
    // Copies the integer's bytes as they lie in memory: 16 04 00 00 on a little-endian machine.
    lcid.values.emplace_back(reinterpret_cast<const char*>(&ptBr), 4);
    return lcid;
}

// Values pair with fields by position, so both vectors must be in the same order.
DataPacket oneRow(std::vector<FieldDef> fields, std::vector<Property> properties,
                  const std::vector<Value>& values) {
    DataPacketBuilder b(std::move(fields), std::move(properties));
    b.addRow();
    for (std::size_t i = 0; i < values.size(); ++i)
        b.set(i, values[i]);
    return b.finish();
}

// Whether a field the file already has can take the parameter's value.
bool holds(const FieldDef& f, Kind kind) {
    switch (kind) {
    case Kind::Colour:
        // A colour may use all 32 bits, so a narrower integer field is refused and a wider one
        // accepted.
        return f.type == FieldType::Int && f.size >= 4;
    case Kind::Flag:
        return f.type == FieldType::Boolean;
    case Kind::Text:
        return f.type == FieldType::String;
    }
    return false;
}

} // namespace

DataPacket StationParameters::fromAssignments(const std::vector<std::string>& assignments) {
    const Given given = parseAssignments(assignments);
    std::vector<FieldDef> fields;
    std::vector<Value> values;
    for (std::size_t i = 0; i < kCount; ++i) {
        // The value comes first because a text field's width depends on it.
        values.push_back(valueOf(kParameters[i], given[i]));
        fields.push_back(fieldOf(kParameters[i], values.back()));
    }
    return oneRow(std::move(fields), {localePtBr()}, values);
}

DataPacket StationParameters::merge(const DataPacket& file, const std::vector<std::string>& assignments) {
    const Given given = parseAssignments(assignments);
    // The message has no subject: the caller puts the file's name in front of it.
    if (file.rowCount() != 1)
        throw Exception("holds " + std::to_string(file.rowCount()) +
                        " rows; a station parameter file has one");
    std::vector<FieldDef> fields = file.fields();
    std::vector<Value> values;
    for (std::size_t c = 0; c < fields.size(); ++c)
        values.push_back(file.value(0, c));
    for (std::size_t i = 0; i < kCount; ++i) {
        // No default is filled in here: a parameter neither given nor in the file stays absent.
        if (!given[i])
            continue;
        const Parameter& p = kParameters[i];
        Value v = valueOf(p, given[i]);
        // An index into the file's fields also fits the two vectors, since new fields are only
        // appended.
        const int at = file.indexOf(p.name);
        if (at < 0) {
            fields.push_back(fieldOf(p, v));
            values.push_back(std::move(v));
            continue;
        }
        FieldDef& f = fields[std::size_t(at)];
        if (!holds(f, p.kind))
            throw Exception("its field " + f.name + " is not of the type the keypad reads " + p.name + " as");
        // The width only grows: 3 becomes 5 for "12345", while a shorter value leaves it at 3.
        if (p.kind == Kind::Text)
            f.width = std::max(f.width, int(std::get<std::string>(v).size()));
        values[std::size_t(at)] = std::move(v);
    }
    return oneRow(std::move(fields), file.properties(), values);
}
