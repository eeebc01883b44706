/*
 * Renders a data packet as UTF-8 text, either as one line of JSON or as an aligned table. Both
 * forms take their cells from cellText(), which decides by field type how raw bytes are read and
 * leaves the other types to textOf(). The resulting Text says whether the value is null and
 * whether JSON must quote it, so json() and table() differ only in escaping and layout.
 */
#include "PacketText.h"

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/CdsWriter.h"
#include "platform/core/Win1252.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

using namespace zel;

namespace {

// Pads with zeros up to width and never cuts. The sign stands outside the padding: 7 at width 2
// gives "07", and -5 at width 4 gives "-0005".
std::string digits(std::int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (int(s.size()) < width)
        s.insert(0, std::size_t(width) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

std::string isoDate(std::int64_t dayNumber) {
    const CivilDate c = civilFromDayNumber(dayNumber);
    return digits(c.year, 4) + "-" + digits(c.month, 2) + "-" + digits(c.day, 2);
}

// Empty when the time is not one of a day.
std::string isoTime(std::int64_t ms) {
    ClockTime t;
    if (!clockFromMs(ms, t))
        return {};
    return digits(t.hour, 2) + ":" + digits(t.minute, 2) + ":" + digits(t.second, 2) + "." +
           digits(t.ms, 3);
}

std::string isoDateTime(double ms) {
    // NaN, infinities and huge values are refused first, because llround() has no defined result
    // outside the 64-bit range. The empty text becomes null in textOf().
    if (!std::isfinite(ms) || std::fabs(ms) > 9e17)
        return {};
    const auto total = std::int64_t(std::llround(ms));
    std::int64_t day = total / kMsPerDay;
    std::int64_t t = total % kMsPerDay;
    // Division truncates toward zero, so a moment before day 0 leaves a negative remainder. For -1
    // ms, day is 0 and t is -1; the correction gives the last millisecond of day -1.
    if (t < 0) {
        t += kMsPerDay;
        --day;
    }
    return isoDate(day) + "T" + isoTime(t);
}

std::string hex(std::string_view b) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    // Reading each byte as unsigned keeps both table indexes within 0 to 15. Byte 0xA7 gives "a7".
    for (unsigned char c : b) {
        s.push_back(kDigits[c >> 4]);
        s.push_back(kDigits[c & 15]);
    }
    return s;
}

std::string number(double d) {
    char b[40];
    // to_chars writes the shortest text that reads back as the same double, with a point whatever
    // the locale. It adds no terminator, so the string is built from the range up to r.ptr.
    const auto r = std::to_chars(b, b + sizeof b, d);
    return std::string(b, r.ptr);
}

std::string utf8OfWide(const std::u16string& w) {
    return QString::fromUtf16(w.data(), qsizetype(w.size())).toStdString();
}

// A value as text, and whether JSON writes it as a string.
struct Text {
    std::string s;
    bool quoted = false;
    // Writers must test null first, since s is then empty and quoted is false.
    bool null = false;
};

Text textOf(const Value& v) {
    // Types are compared exactly, so a bool is not caught by the integer branch. Non-finite
    // doubles become null because JSON has no form for them. Decimals are quoted, which keeps all
    // their digits from readers that parse numbers as doubles.
    return std::visit(
        [](const auto& x) -> Text {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Null>)
                return {"", false, true};
            else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
                return {std::to_string(x)};
            else if constexpr (std::is_same_v<T, bool>)
                return {x ? "true" : "false"};
            else if constexpr (std::is_same_v<T, double>)
                return std::isfinite(x) ? Text{number(x)} : Text{"", false, true};
            else if constexpr (std::is_same_v<T, Bcd>)
                return {x.decimal, true};
            else if constexpr (std::is_same_v<T, Date>)
                return {isoDate(x.days), true};
            else if constexpr (std::is_same_v<T, Time>) {
                // A time outside the day comes back empty and is shown as null.
                std::string s = isoTime(x.ms);
                return s.empty() ? Text{"", false, true} : Text{s, true};
            } else if constexpr (std::is_same_v<T, DateTime>) {
                std::string s = isoDateTime(x.ms);
                return s.empty() ? Text{"", false, true} : Text{s, true};
            } else if constexpr (std::is_same_v<T, std::u16string>)
                return {utf8OfWide(x), true};
            else
                return {x, true}; // bytes and 8-bit strings: see below
        },
        v);
}

Text cellText(const DataPacket& p, std::size_t r, std::size_t c) {
    const FieldType t = p.fields()[c].type;
    // Null is settled before any value is read. Bytes and String cells are both raw 8-bit data, so
    // the field type has to tell them apart: one becomes hex, the other is converted from
    // Windows-1252. They must not fall through to textOf(), which would pass the bytes on
    // unconverted.
    if (p.isNull(r, c))
        return {"", false, true};
    if (t == FieldType::Bytes)
        return {hex(p.bytes(r, c)), true};
    if (t == FieldType::String)
        return {win1252ToUtf8(p.bytes(r, c)), true};
    return textOf(p.value(r, c));
}

// Expects UTF-8 and copies bytes from 0x80 up unchanged.
void jsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    // With a signed char, those high bytes would be negative and fall under the c < 0x20 test.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                out += b;
            } else {
                out.push_back(char(c));
            }
        }
    }
    out.push_back('"');
}

// Characters on a terminal: UTF-8 lead bytes.
std::size_t columns(std::string_view s) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte accented letter
    // counts as one. Characters that a terminal draws double width also count as one.
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A cell of the table on one line, cut when long.
std::string tableCell(const Text& t) {
    if (t.null)
        return "(null)";
    std::string s;
    // Line breaks and tabs become visible escapes, so that a cell cannot break its row. A
    // backslash in the data is not doubled, so the table is for reading, not for parsing back.
    for (char c : t.s) {
        if (c == '\n')
            s += "\\n";
        else if (c == '\r')
            s += "\\r";
        else if (c == '\t')
            s += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20)
            s += '?';
        else
            s += c;
    }
    constexpr std::size_t kMax = 60;
    if (columns(s) > kMax) {
        // Keeps 57 characters and adds three dots, 60 in all. Each step passes a lead byte and
        // then its continuation bytes, so the cut never splits a character.
        std::size_t kept = 0, at = 0;
        while (at < s.size() && kept < kMax - 3) {
            ++at;
            while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
                ++at;
            ++kept;
        }
        s = s.substr(0, at) + "...";
    }
    return s;
}

} // namespace

std::string PacketText::json(const DataPacket& p) {
    std::string out = "{\"fields\":[";
    const auto& fields = p.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The comma goes before each entry but the first, so a packet without fields or rows still
        // gives valid empty arrays.
        out += i ? ",{\"name\":" : "{\"name\":";
        jsonString(out, win1252ToUtf8(fields[i].name));
        out += ",\"type\":";
        jsonString(out, CdsWriter::xmlFieldType(fields[i]));
        out += "}";
    }
    out += "],\"rows\":[";
    for (std::size_t r = 0; r < p.rowCount(); ++r) {
        out += r ? ",[" : "[";
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (c)
                out.push_back(',');
            // Values stand in the order of the fields array, which is how a reader matches them to
            // names.
            const Text t = cellText(p, r, c);
            if (t.null)
                out += "null";
            else if (t.quoted)
                jsonString(out, t.s);
            else
                out += t.s;
        }
        out += "]";
    }
    out += "]}\n";
    return out;
}

std::string PacketText::table(const DataPacket& p) {
    const auto& fields = p.fields();
    // Row 0 holds the headings, so packet row r is at r + 1. All cells are built before any
    // output, because a column's width is known only after its last row.
    std::vector<std::vector<std::string>> cells(p.rowCount() + 1);
    std::vector<std::size_t> width(fields.size(), 0);
    for (std::size_t c = 0; c < fields.size(); ++c) {
        cells[0].push_back(win1252ToUtf8(fields[c].name));
        width[c] = columns(cells[0][c]);
    }
    for (std::size_t r = 0; r < p.rowCount(); ++r)
        for (std::size_t c = 0; c < fields.size(); ++c) {
            cells[r + 1].push_back(tableCell(cellText(p, r, c)));
            width[c] = std::max(width[c], columns(cells[r + 1][c]));
        }
    std::string out;
    auto line = [&](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c)
                out += " | ";
            out += row[c];
            // The last column is not padded, so lines carry no trailing blanks. width is the
            // maximum over the column, so the subtraction cannot go below zero.
            if (c + 1 < row.size())
                out.append(width[c] - columns(row[c]), ' ');
        }
        out += '\n';
    };
    line(cells[0]);
    for (std::size_t c = 0; c < fields.size(); ++c) {
        // As wide as " | ", which keeps the crosses under the bars.
        if (c)
            out += "-+-";
        out.append(width[c], '-');
    }
    out += '\n';
    for (std::size_t r = 1; r < cells.size(); ++r)
        line(cells[r]);
    out += "(" + std::to_string(p.rowCount()) + (p.rowCount() == 1 ? " row)\n" : " rows)\n");
    return out;
}
