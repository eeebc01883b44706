#include "StationParameters.h"

#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <QString>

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


std::string names() {
    std::string s;
    for (const auto& p : kParameters)
        s += std::string(s.empty() ? "" : ", ") + p.name;
    return s;
}

// A colour: decimal, or hexadecimal after "0x" (0x00BBGGRR, as the
// platform writes colours); any 32-bit value.
std::optional<std::int32_t> colour(std::string_view v) {
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        std::uint32_t u;
        auto [p, ec] = std::from_chars(v.data() + 2, v.data() + v.size(), u, 16);
        if (ec != std::errc() || p != v.data() + v.size())
            return std::nullopt;
        return std::int32_t(u);
    }
    std::int32_t n;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        return std::nullopt;
    return n;
}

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
    if (s.toUtf8() != QByteArray(utf8.data(), qsizetype(utf8.size()))) {
        why = "is not valid UTF-8";
        return std::nullopt;
    }
    std::string bytes = paraWin1252(s);
    if (paraQString(bytes) != s) {
        why = "holds a character that Windows-1252 cannot hold";
        return std::nullopt;
    }
    if (bytes.size() > 255) {
        why = "is longer than 255 characters";
        return std::nullopt;
    }
    return bytes;
}

} // namespace

DataPacket StationParameters::fromAssignments(const std::vector<std::string>& assignments) {
    constexpr std::size_t kCount = std::size(kParameters);
    std::optional<std::string> given[kCount];
    for (const std::string& a : assignments) {
        const auto eq = a.find('=');
        if (eq == std::string::npos)
            throw Exception("'" + a + "' is not FIELD=VALUE");
        const std::string_view name = std::string_view(a).substr(0, eq);
        std::size_t i = 0;
        while (i < kCount && !zel::sameFieldName(name, kParameters[i].name))
            ++i;
        if (i == kCount)
            throw Exception("unknown field '" + std::string(name) + "' (the fields are " + names() + ")");
        if (given[i])
            throw Exception(std::string(kParameters[i].name) + " is given twice");
        given[i] = a.substr(eq + 1);
    }

    std::vector<FieldDef> fields;
    std::vector<Value> values;
    for (std::size_t i = 0; i < kCount; ++i) {
        const Parameter& p = kParameters[i];
        FieldDef f;
        f.name = p.name;
        const std::string where = std::string(p.name) + ": '" + given[i].value_or("") + "' ";
        switch (p.kind) {
        case Kind::Colour: {
            f.type = FieldType::Int;
            f.size = 4;
            std::int32_t v = std::int32_t(p.colour);
            if (given[i]) {
                const auto c = colour(*given[i]);
                if (!c)
                    throw Exception(where + "is not a whole number of 32 bits (decimal, or hexadecimal after 0x)");
                v = *c;
            }
            values.emplace_back(std::int64_t(v));
            break;
        }
        case Kind::Flag: {
            f.type = FieldType::Boolean;
            f.size = 2;
            bool v = false;
            if (given[i]) {
                const auto b = flag(*given[i]);
                if (!b)
                    throw Exception(where + "is not a flag (true or false)");
                v = *b;
            }
            values.emplace_back(v);
            break;
        }
        case Kind::Text: {
            f.type = FieldType::String;
            f.size = 1;
            f.varying = true;
            std::string v = p.text;
            if (given[i]) {
                std::string why;
                const auto t = text(*given[i], why);
                if (!t)
                    throw Exception(where + why);
                v = *t;
            }
            f.width = std::max(p.width, int(v.size()));
            values.emplace_back(std::move(v));
            break;
        }
        }
        fields.push_back(std::move(f));
    }

    // The platform's locale of the station: Portuguese (Brazil).
    Property lcid;
    lcid.name = "LCID";
    lcid.type = 0x01;
    lcid.size = 4;
    const std::int32_t ptBr = 1046;
    lcid.values.emplace_back(reinterpret_cast<const char*>(&ptBr), 4);

    DataPacketBuilder b(std::move(fields), {lcid});
    b.addRow();
    for (std::size_t i = 0; i < values.size(); ++i)
        b.set(i, values[i]);
    return b.finish();
}
