// A field's conversions, the platform's way:
//   - null reads as "", 0, false, 0.0;
//   - an integer as text is its decimal form, a boolean "True" or "False", a
//     float its general form of 15 significant digits with the station's
//     decimal separator (1E20, 0.00001, 1.5E-7);
//   - a text read as an integer must be a whole decimal number, sign allowed,
//     blanks not; as a flag its first character decides (T/t/Y/y true,
//     F/f/N/n false); as a float it goes through the station's locale;
//   - a float or BCD read as an integer rounds to nearest, halves to even,
//     as the platform's Round does (2.5 gives 2, 3.5 gives 4);
//   - a pairing the platform's field class has no conversion for (a flag
//     read as an integer, a date read as a flag) is its access error.

#include "platform/cds/TClientDataSet.h"

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/DataPacket_p.h"
#include "platform/core/Win1252.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zel {

namespace {

// Days from 0001-01-01 (day 1) to the platform's day 0, 1899-12-30.
constexpr double kDateDelta = 693594;
// Julian day of 0001-01-01.
constexpr qint64 kJulianOfDayOne = 1721426;

// The station's decimal point in Windows-1252, or "." when that conversion yields nothing, so that
// a number keeps a separator.
std::string decimalSeparator() {
    const std::string s = toWin1252(QLocale::system().decimalPoint());
    return s.empty() ? "." : s;
}

// The platform's general float format, 15 significant digits.
std::string generalFloat(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    // Catches -0.0 too, which compares equal to 0, so it reads "0" and not "-0".
    if (v == 0)
        return "0";
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. Rounding happens
    // here, so the exponent read below is that of the rounded value: 999999999999999.9 comes out
    // as 1.00000000000000e+15.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string_view s(buf, std::size_t(r.ptr - buf));
    const bool negative = s[0] == '-';
    const std::string_view body = s.substr(negative ? 1 : 0);
    const auto e = body.find('e');
    std::string digits;
    for (char c : body.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // from_chars takes a minus but no plus, so the plus of "e+05" is stepped over first.
    std::from_chars(body.data() + e + 1 + (body[e + 1] == '+'), body.data() + body.size(), exponent);
    const std::string sep = decimalSeparator();
    std::string out = negative ? "-" : "";
    // Exponents from -5 to 14 are written out in full, the others with E. 123.45 has the digits
    // 12345 and exponent 2, so whole is 3 and the text is 123, separator, 45. 1e14 has the single
    // digit 1 and gets 14 zeros; 1e15 becomes 1E15.
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const std::size_t whole = std::size_t(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += sep;
                out += digits.substr(whole);
            }
        } else {
            out += '0';
            out += sep;
            // 0.00001 has exponent -5, hence four zeros after the separator and then its digit.
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += sep;
        out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
}

// A BCD's canonical text as the platform shows it: no trailing zeros, the
// station's separator.
std::string bcdText(std::string_view canonical) {
    std::string s(canonical);
    const auto dot = s.find('.');
    if (dot == std::string::npos)
        return s;
    // The point found above stops this loop at the latest, so zeros of the integer part stay:
    // "100.00" becomes "100." and then "100", while "12.50" becomes "12.5".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    else
        s.replace(dot, 1, decimalSeparator());
    return s;
}

// Reads the whole text or fails: a leftover character, a blank or a value past int64 gives false.
// from_chars accepts a minus but no plus, so the plus is skipped by hand, and "+" alone or "+-5"
// is refused.
bool wholeDecimal(std::string_view s, std::int64_t& v) {
    if (s.empty())
        return false;
    std::size_t at = 0;
    if (s[0] == '+') {
        at = 1;
        if (s.size() == 1 || s[1] == '-')
            return false;
    }
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data() + at, end, v);
    return ec == std::errc() && p == end;
}

// Round half to even of a canonical decimal text, or false past int64.
bool roundDecimal(std::string_view c, std::int64_t& out) {
    // The work is done on the digits and not through a double, which would lose the low digits of
    // values above 2^53. The sign is set aside until the end, so both signs round alike.
    const bool negative = !c.empty() && c[0] == '-';
    if (negative)
        c.remove_prefix(1);
    const auto dot = c.find('.');
    const std::string_view whole = c.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : c.substr(dot + 1);
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), v);
    if (ec != std::errc())
        return false;
    int cmp = 0; // the fraction against one half
    if (!frac.empty()) {
        if (frac[0] > '5')
            cmp = 1;
        else if (frac[0] < '5')
            cmp = -1;
        else
            cmp = frac.find_first_not_of('0', 1) == std::string_view::npos ? 0 : 1;
    } else {
        cmp = -1;
    }
    // 2.5 has cmp 0 and an even v, so it stays 2; 3.5 has cmp 0 and an odd v and goes to 4; 2.51
    // has cmp 1 and goes to 3.
    if (cmp > 0 || (cmp == 0 && (v & 1)))
        ++v;
    // The negative side reaches one further: -9223372036854775808 fits, the same number without
    // the sign does not.
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (v > limit)
        return false;
    // Negated as unsigned, since 2^63 has no positive int64 that could be negated.
    out = negative ? std::int64_t(0 - v) : std::int64_t(v);
    return true;
}

// Day 1 is itself 0001-01-01, so one is taken off before the Julian day of that date is added.
QDate dateOf(std::int64_t dayNumber) { return QDate::fromJulianDay(dayNumber - 1 + kJulianOfDayOne); }

std::string dateText(std::int64_t dayNumber) {
    return toWin1252(QLocale::system().toString(dateOf(dayNumber), QLocale::ShortFormat));
}

std::string timeText(std::int64_t ms) {
    ClockTime t;
    // A count that clockFromMs does not accept is shown as its plain number.
    if (!clockFromMs(ms, t))
        return std::to_string(ms);
    return toWin1252(QTime(t.hour, t.minute, t.second, t.ms).toString(u"HH:mm:ss"));
}

} // namespace

// The field keeps a plain pointer to its dataset and does not own it. Each read asks the dataset
// for its current row again, so one field serves all rows.
TField::TField(const TClientDataSet* owner, FieldDecl decl, int column)
    : owner_(owner), decl_(std::move(decl)), column_(column) {}

const std::string& TField::FieldName() const { return decl_.name; }
const std::string& TField::DisplayLabel() const {
    return decl_.displayLabel.empty() ? decl_.name : decl_.displayLabel;
}
int TField::DisplayWidth() const { return decl_.displayWidth > 0 ? decl_.displayWidth : decl_.size; }
bool TField::Visible() const { return decl_.visible; }
int TField::Size() const { return decl_.size; }
FieldType TField::DataType() const { return decl_.type; }

namespace {

// Where a read takes place. null starts as true, so a dataset without a current row reads as null.
struct Cell {
    const DataPacket* packet = nullptr;
    std::size_t row = 0;
    std::size_t col = 0;
    FieldType type = FieldType::String;
    bool null = true;
};

} // namespace

// The common start of IsNull and the As methods: it raises for a closed dataset or an unbound
// column and otherwise locates the cell. The Cell only points at the dataset's packet, so it must
// not outlive the call that asked for it.
static Cell cellOf(const TClientDataSet* owner, const std::string& name, int column) {
    if (!owner->Active() || column < 0)
        throw EDatabaseError(
            (owner->Name().empty() ? std::string() : owner->Name() + ": ") +
            "Cannot perform this operation on a closed dataset");
    (void)name;
    Cell c;
    c.packet = &owner->Data();
    c.col = std::size_t(column);
    // The type comes from the packet's column and not from the declaration, so conversions follow
    // the loaded data while DataType reports the declared type. It is set even without a current
    // row, which lets the access checks of the As methods work on an empty dataset.
    c.type = c.packet->fields()[c.col].type;
    const long row = owner->currentRow();
    if (row >= 0) {
        c.row = std::size_t(row);
        c.null = c.packet->isNull(c.row, c.col);
    }
    return c;
}

// For a pairing of types that has no conversion, whatever the cell holds.
[[noreturn]] static void accessError(const std::string& name, const char* as) {
    throw EDatabaseError("Cannot access field '" + name + "' as type " + as);
}

// For a value that fails to convert although its type allows the conversion.
[[noreturn]] static void convertError(const std::string& name, const std::string& value, const char* what) {
    throw EConvertError("'" + value + "' is not a valid " + what + " value for field '" + name + "'");
}

bool TField::IsNull() const { return cellOf(owner_, decl_.name, column_).null; }

std::string TField::AsString() const {
    const Cell c = cellOf(owner_, decl_.name, column_);
    if (c.null)
        return {};
    // Texts straight from the packet's bytes: a pick list reads many.
    if (c.type == FieldType::String || c.type == FieldType::Bytes)
        return std::string(c.packet->bytes(c.row, c.col));
    const Value v = c.packet->value(c.row, c.col);
    switch (c.type) {
    case FieldType::Int: return std::to_string(std::get<std::int64_t>(v));
    case FieldType::UInt: return std::to_string(std::get<std::uint64_t>(v));
    case FieldType::Boolean: return std::get<bool>(v) ? "True" : "False";
    case FieldType::Float: return generalFloat(std::get<double>(v));
    case FieldType::Bcd: return bcdText(std::get<Bcd>(v).decimal);
    case FieldType::Date: return dateText(std::get<Date>(v).days);
    case FieldType::Time: return timeText(std::get<Time>(v).ms);
    case FieldType::DateTime: {
        // Rounded to whole milliseconds first. A value that is not finite or lies beyond 1e18 is
        // shown as a number, because the cast to int64 below needs one within its range.
        const double ms = std::round(std::get<DateTime>(v).ms);
        if (!std::isfinite(ms) || std::fabs(ms) > 1e18)
            return generalFloat(ms);
        const auto total = std::int64_t(ms);
        std::int64_t day = total / kMsPerDay;
        std::int64_t t = total % kMsPerDay;
        // Division truncates towards zero, so a moment before day 0 leaves a negative remainder:
        // -1 ms gives day 0 and t -1, corrected to day -1 and the last millisecond of that day.
        if (t < 0) {
            t += kMsPerDay;
            --day;
        }
        std::string s = dateText(day);
        // A moment at midnight shows its date alone.
        if (t) {
            s += ' ';
            s += timeText(t);
        }
        return s;
    }
    case FieldType::String:
    case FieldType::Bytes: return std::string(c.packet->bytes(c.row, c.col));
    case FieldType::WideString: {
        const auto& w = std::get<std::u16string>(v);
        return toWin1252(QString::fromUtf16(w.data(), qsizetype(w.size())));
    }
    }
    return {};
}

std::int64_t TField::AsInteger() const {
    const Cell c = cellOf(owner_, decl_.name, column_);
    // The pairing is checked before null, so a null flag or date read as an integer raises as well
    // instead of giving 0.
    switch (c.type) {
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::Bytes: accessError(decl_.name, "Integer");
    default: break;
    }
    if (c.null)
        return 0;
    const Value v = c.packet->value(c.row, c.col);
    switch (c.type) {
    case FieldType::Int: return std::get<std::int64_t>(v);
    case FieldType::UInt: {
        const std::uint64_t u = std::get<std::uint64_t>(v);
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            convertError(decl_.name, std::to_string(u), "integer");
        return std::int64_t(u);
    }
    case FieldType::Float: {
        const double d = std::get<double>(v);
        const double r = std::nearbyint(d); // the default rounding: halves to even
        // 9.2233720368547758e18 is 2^63 as a double: excluded at the top, where int64 ends one
        // below it, and allowed with a minus. Written as a negation, the test also refuses NaN,
        // for which both comparisons are false.
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            convertError(decl_.name, generalFloat(d), "integer");
        return std::int64_t(r);
    }
    case FieldType::Bcd: {
        const std::string& text = std::get<Bcd>(v).decimal;
        std::int64_t r;
        if (!roundDecimal(text, r))
            convertError(decl_.name, bcdText(text), "integer");
        return r;
    }
    // String and WideString remain here. "+7" gives 7; an empty text is not null and raises, as
    // "12 " does.
    default: {
        const std::string s = AsString();
        std::int64_t r;
        if (!wholeDecimal(s, r))
            convertError(decl_.name, s, "integer");
        return r;
    }
    }
}

bool TField::AsBoolean() const {
    const Cell c = cellOf(owner_, decl_.name, column_);
    if (c.type != FieldType::Boolean && c.type != FieldType::String && c.type != FieldType::WideString)
        accessError(decl_.name, "Boolean");
    if (c.null)
        return false;
    if (c.type == FieldType::Boolean)
        return std::get<bool>(c.packet->value(c.row, c.col));
    const std::string s = AsString();
    // Just the first character counts: "Yes" is true, "1" raises. An empty text, turned into '\0'
    // here, raises too.
    switch (s.empty() ? '\0' : s[0]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: convertError(decl_.name, s, "boolean");
    }
}

double TField::AsFloat() const {
    const Cell c = cellOf(owner_, decl_.name, column_);
    if (c.type == FieldType::Boolean || c.type == FieldType::Bytes)
        accessError(decl_.name, "Float");
    if (c.null)
        return 0;
    const Value v = c.packet->value(c.row, c.col);
    switch (c.type) {
    case FieldType::Int: return double(std::get<std::int64_t>(v));
    case FieldType::UInt: return double(std::get<std::uint64_t>(v));
    case FieldType::Float: return std::get<double>(v);
    case FieldType::Bcd: {
        const std::string& t = std::get<Bcd>(v).decimal;
        double d = 0;
        // from_chars reads "." in every locale, which is how the canonical text writes it; the
        // station's separator plays no part.
        std::from_chars(t.data(), t.data() + t.size(), d);
        return d;
    }
    // Day 693594 gives 0 and the day after it 1. A date-time uses the same scale with its time as
    // the fraction, so noon adds 0.5.
    case FieldType::Date: return double(std::get<Date>(v).days) - kDateDelta;
    case FieldType::Time: return double(std::get<Time>(v).ms) / double(kMsPerDay);
    case FieldType::DateTime: return std::get<DateTime>(v).ms / double(kMsPerDay) - kDateDelta;
    default: {
        const std::string s = AsString();
        QLocale locale = QLocale::system();
        // A group separator becomes an error instead of being passed over, so where "." groups
        // digits "1.234" does not read as 1234.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double d = locale.toDouble(toQString(s), &ok);
        if (!ok || s.empty() || s.front() == ' ' || s.back() == ' ')
            convertError(decl_.name, s, "floating point");
        return d;
    }
    }
}

} // namespace zel
