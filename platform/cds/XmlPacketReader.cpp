// The XML data packet:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD .../>...</FIELDS>
//   <PARAMS .../></METADATA><ROWDATA><ROW .../>...</ROWDATA></DATAPACKET>
//
// QXmlStreamReader honours the declared encoding (windows-1252, ISO-8859-1,
// UTF-8 when none is declared); 8-bit strings are then turned back into
// Windows-1252 bytes, the module's own texts.

#include "platform/cds/Decimal_p.h"
#include "platform/cds/CdsCalendar.h"
#include "platform/cds/PacketReaders_p.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <QByteArray>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <string>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>

namespace zel {

namespace {

// Length prefix of a varying field that must hold `bytes` bytes (0: any).
std::uint16_t prefixFor(std::uint64_t bytes) {
    // With no width to go by, the widest prefix is taken. Otherwise 255 bytes need a prefix of 1,
    // 256 one of 2 and 65536 one of 4.
    if (bytes == 0)
        return 4;
    return bytes <= 0xFF ? 1 : bytes <= 0xFFFF ? 2 : 4;
}

// The ASCII text of a value that must be a number, date or time; nullopt
// when it holds anything else or is too long to be one.
std::optional<std::string> ascii(QStringView s, std::size_t max = 80) {
    // The length is checked before anything is copied, so a very long attribute costs nothing
    // here.
    if (std::size_t(s.size()) > max)
        return std::nullopt;
    std::string out(std::size_t(s.size()), '\0');
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        out[std::size_t(i)] = char(c);
    }
    return out;
}

// Succeeds only when the whole text is the number: "12 ", "+5" and "" fail, as does a value that T
// cannot hold. It serves integers and doubles alike, with "." as the decimal point in every
// locale.
template <class T> bool parseWhole(const std::string& s, T& v) {
    if (s.empty())
        return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// Reads exactly n digits from position at, with no sign or blank; false when the text ends before
// that. Callers ask for at most 4 digits, so the int cannot overflow.
bool digitsAt(const std::string& s, std::size_t at, std::size_t n, int& v) {
    if (at + n > s.size())
        return false;
    v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

// YYYYMMDD
bool parseDate(const std::string& s, std::size_t at, std::int64_t& dayNumber) {
    // Looks at eight characters from at and ignores what follows, so callers check the length
    // themselves. dayNumberFromCivil can still refuse the three numbers.
    int y, m, d;
    return digitsAt(s, at, 4, y) && digitsAt(s, at + 4, 2, m) && digitsAt(s, at + 6, 2, d) &&
           dayNumberFromCivil(y, m, d, dayNumber);
}

// HH:MM:SS followed by mmm or nothing.
bool parseTime(const std::string& s, std::size_t at, std::int64_t& ms) {
    // at must not lie beyond the end of s, or this subtraction wraps around. The length test
    // stands first in the condition below because it makes the reads of s[at + 2] and s[at + 5]
    // valid.
    const std::size_t n = s.size() - at;
    int h, mins, secs, milli = 0;
    if ((n != 8 && n != 11) || !digitsAt(s, at, 2, h) || s[at + 2] != ':' ||
        !digitsAt(s, at + 3, 2, mins) || s[at + 5] != ':' || !digitsAt(s, at + 6, 2, secs) ||
        (n == 11 && !digitsAt(s, at + 8, 3, milli)))
        return false;
    if (h > 23 || mins > 59 || secs > 59)
        return false;
    // 12:34:56789 is 45296 seconds and 789 ms, so 45296789. The largest result is 86399999, which
    // fits the 32 bits that setMoment casts it to.
    ms = ((h * 60 + mins) * 60 + secs) * 1000LL + milli;
    return true;
}

// What the XML side must know of a field beyond its FieldDef. Reader keeps one per field, at the
// same index as in fields_.
struct XmlField {
    QString attr;          // the row attribute that holds it
    bool textBlob = false; // bin.hex with SUBTYPE "Text": plain text, not base64
};

// Reads one document once, front to back. The metadata fills fields_, xml_, columnOf_ and props_,
// and builder_ is made from the field list and the properties; each row then passes through cells_
// and present_ into the builder. Faults name the line that the XML reader has reached.
class Reader {
public:
    // The bytes are not copied, so they must outlive the Reader.
    explicit Reader(std::string_view bytes)
        : x_(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))) {}

    DataPacket read();

private:
    [[noreturn]] void fault(const std::string& what) const {
        throw PacketFault(what + " at line " + std::to_string(x_.lineNumber()));
    }
    [[noreturn]] void malformed() const {
        fault("malformed XML (" + x_.errorString().toStdString() + ")");
    }
    // The next child element of the current one; false at its end.
    bool nextChild() {
        // readNextStartElement returns false both at the end of the element and on a parse error,
        // so the error state is asked to tell them apart. The caller must consume each child to
        // its end before the next call, which would otherwise descend into that child.
        if (x_.readNextStartElement())
            return true;
        if (x_.hasError())
            malformed();
        return false;
    }
    // Quotes at most 40 characters of the value, so that a long memo does not fill the message.
    // row counts from 1.
    [[noreturn]] void badValue(const FieldDef& f, QStringView text, std::size_t row,
                               const std::string& what) const {
        fault("field " + f.name + " of row " + std::to_string(row) + " holds '" +
              toWin1252(text.left(40)) + "', " + what);
    }
    // Leaves the reader at the end of the current element, where nextChild expects it.
    // skipCurrentElement returns nothing, hence the look at the error state.
    void skip() {
        x_.skipCurrentElement();
        if (x_.hasError())
            malformed();
    }

    DataPacket readPacket();
    void metadata();
    void field();
    void fieldNames(const QXmlStreamAttributes& attrs, FieldDef& f, XmlField& xf) const;
    QString fieldAttributes(const QXmlStreamAttributes& attrs, FieldDef& f) const;
    [[nodiscard]] const struct XmlKind& kindOf(const QString& type, const FieldDef& f) const;
    void applyKind(const struct XmlKind& kind, FieldDef& f, XmlField& xf) const;
    void params();
    void rows();
    void row(std::size_t number);
    // A cell's text into the packet, by its field's type.
    void setValue(std::size_t col, QStringView text, std::size_t rowNumber);
    void setBytesValue(std::size_t col, QStringView text, std::size_t rowNumber);
    void setNumber(std::size_t col, const std::string& s, QStringView text, std::size_t rowNumber);
    void setMoment(std::size_t col, const std::string& s, QStringView text, std::size_t rowNumber);

    QXmlStreamReader x_;
    std::vector<FieldDef> fields_;
    std::vector<XmlField> xml_;
    QHash<QString, qsizetype> columnOf_; // field index by attrname
    std::vector<Property> props_;
    // Empty until METADATA has been read, because the builder is made from the complete field
    // list.
    std::optional<DataPacketBuilder> builder_;
    // Views into the attributes that row() holds, so they are valid during that call alone.
    std::vector<QStringView> cells_;  // the current row's values, by field
    // Tells a missing attribute from one with an empty value, which the length of a view could
    // not.
    std::vector<char> present_;       // which of them the row holds
    // Buffer for decimal texts, kept between cells to reuse its memory.
    std::string scratch_;
};

// A few known names become binary integers when their text allows it. Other names, and a known one
// whose text does not parse or fit, are stored as text.
Property xmlProperty(const std::string& name, QStringView text) {
    Property p;
    p.name = name;
    // Parses blank-separated integers into p. With bit 0x80 in type a list of any length is
    // accepted, even an empty one; without it there must be exactly one value. When it returns
    // false, p may be partly filled.
    auto integers = [&](std::uint16_t type, std::uint16_t size) -> bool {
        p.type = type;
        p.size = size;
        const QString simplified = text.toString().simplified();
        if (simplified.isEmpty())
            return (type & 0x80) != 0;
        for (const QString& item : simplified.split(u' ')) {
            const auto a = ascii(item);
            std::int64_t v;
            if (!a || !parseWhole(*a, v))
                return false;
            // Two-byte values are taken as unsigned, 0 to 65535, four-byte ones as signed 32-bit.
            const bool fits = size == 2 ? v >= 0 && v <= 0xFFFF
                                        : v >= std::numeric_limits<std::int32_t>::min() &&
                                              v <= std::numeric_limits<std::int32_t>::max();
            if (!fits)
                return false; // kept as the text it is
            std::string raw(size, '\0');
            // With size 2 the value 258 becomes the bytes 02 01; a PRIMARY_KEY of "1 3" gives two
            // values, 01 00 and 03 00.
            std::memcpy(raw.data(), &v, size); // little-endian: the low bytes
            p.values.push_back(std::move(raw));
        }
        return (type & 0x80) || p.values.size() == 1;
    };
    if (name == "LCID" && integers(0x01, 4))
        return p;
    if ((name == "PRIMARY_KEY" || name == "DEFAULT_ORDER") && integers(0x82, 2))
        return p;
    if (name == "CHANGE_LOG" && integers(0x81, 4))
        return p;
    // A failed attempt may have left values behind: "1 2 x" stores two before it stops at x.
    p.values.clear();
    const std::string v = toWin1252(text);
    p.type = 0x49;
    // An empty text is sized as if it had one byte, which gives a prefix of 1; prefixFor takes 0
    // as "any length" and would answer 4.
    p.size = prefixFor(v.size() ? v.size() : 1);
    p.values.push_back(v);
    return p;
}

// The XML field types, with the type and value size each stands for
// (strings and bytes take their length prefix from their WIDTH).
struct XmlKind {
    const char16_t* name;
    FieldType type;
    // 0 where applyKind works out the prefix size for the field.
    std::uint16_t size;
};
// kindOf compares these names exactly, case included, and returns a reference into this table.
constexpr XmlKind kXmlKinds[] = {
    {u"i1", FieldType::Int, 1},       {u"i2", FieldType::Int, 2},
    {u"i4", FieldType::Int, 4},       {u"i8", FieldType::Int, 8},
    {u"ui1", FieldType::UInt, 1},     {u"ui2", FieldType::UInt, 2},
    {u"ui4", FieldType::UInt, 4},     {u"ui8", FieldType::UInt, 8},
    {u"r8", FieldType::Float, 8},     {u"boolean", FieldType::Boolean, 2},
    {u"fixed", FieldType::Bcd, 34},   {u"fixedFMT", FieldType::Bcd, 34},
    {u"date", FieldType::Date, 4},    {u"time", FieldType::Time, 4},
    {u"dateTime", FieldType::DateTime, 8},
    {u"string", FieldType::String, 0}, {u"string.uni", FieldType::WideString, 0},
    {u"bin.hex", FieldType::Bytes, 0},
};

void Reader::field() {
    FieldDef f;
    XmlField xf;
    const QXmlStreamAttributes attrs = x_.attributes();
    fieldNames(attrs, f, xf); // first, so that the errors below can name the field
    const QString type = fieldAttributes(attrs, f);
    applyKind(kindOf(type, f), f, xf);
    // Rows find their field by attrname, so two fields sharing one could not be told apart.
    if (columnOf_.contains(xf.attr))
        fault("two fields have the attrname " + xf.attr.toStdString());
    // The index is the size before the push, so this insert must come before xml_ grows. fields_
    // and xml_ grow together and share the index.
    columnOf_.insert(xf.attr, qsizetype(xml_.size()));
    fields_.push_back(std::move(f));
    xml_.push_back(std::move(xf));
    skip(); // a FIELD's own children (nested fields) are refused by its type
}

// attrname is the row attribute; fieldname, when given, the field's name.
void Reader::fieldNames(const QXmlStreamAttributes& attrs, FieldDef& f, XmlField& xf) const {
    // fieldname wins in whichever order the two attributes stand: named keeps a later attrname
    // from replacing it.
    bool named = false;
    for (const auto& a : attrs) {
        if (a.name() == u"attrname") {
            xf.attr = a.value().toString();
            if (!named)
                f.name = toWin1252(a.value());
        } else if (a.name() == u"fieldname") {
            f.name = toWin1252(a.value());
            named = true;
        }
    }
    if (xf.attr.isEmpty())
        fault("a FIELD has no attrname");
}

// The attributes other than the names; returns the fieldtype.
QString Reader::fieldAttributes(const QXmlStreamAttributes& attrs, FieldDef& f) const {
    QString type;
    // Refuses negative numbers, which lets applyKind turn the width into an unsigned byte count.
    auto number = [&](const QXmlStreamAttribute& a, int& out) {
        const auto s = ascii(a.value());
        int v;
        if (!s || !parseWhole(*s, v) || v < 0)
            fault("field " + f.name + " has the " + a.name().toString().toStdString() + " '" +
                  a.value().toString().toStdString() + "', not a whole number");
        out = v;
    };
    // A value other than "true", in whatever case of letters, leaves the bit unset and is not an
    // error.
    auto flag = [&](const QXmlStreamAttribute& a, unsigned bit) {
        return a.value().compare(u"true", Qt::CaseInsensitive) == 0 ? bit : 0u;
    };
    for (const auto& a : attrs) {
        const QStringView n = a.name();
        // fieldNames has handled these two. Without this skip they would reach the last branch and
        // be stored as properties.
        if (n == u"attrname" || n == u"fieldname")
            continue;
        if (n == u"fieldtype")
            type = a.value().toString();
        else if (n == u"WIDTH")
            number(a, f.width);
        else if (n == u"DECIMALS")
            number(a, f.decimals);
        else if (n == u"SUBTYPE")
            f.subtype = toWin1252(a.value());
        else if (n == u"required")
            f.attributes |= flag(a, kFieldRequired);
        else if (n == u"readonly")
            f.attributes |= flag(a, kFieldReadOnly);
        else if (n == u"hidden")
            f.attributes |= flag(a, kFieldHidden);
        else if (n == u"linkfield")
            f.attributes |= flag(a, kFieldLink);
        else
            f.properties.push_back(xmlProperty(toWin1252(n), a.value()));
    }
    return type;
}

const XmlKind& Reader::kindOf(const QString& type, const FieldDef& f) const {
    for (const XmlKind& k : kXmlKinds)
        if (type == QStringView(k.name))
            return k;
    // Known types that a packet cannot hold get a message of their own. Their names match in any
    // case of letters, unlike those of the table above.
    static const std::pair<const char16_t*, unsigned> kRefused[] = {
        {u"ADT", 12}, {u"array", 13}, {u"nested", 14}, {u"ref", 15}};
    for (const auto& [name, base] : kRefused)
        if (type.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            fault("field " + f.name + " has the type " + unsupportedTypeName(base) + " (" +
                  std::to_string(base) + "), which this reader does not read");
    fault(type.isEmpty() ? "field " + f.name + " has no fieldtype"
                         : "field " + f.name + " has the unknown fieldtype '" + type.toStdString() +
                               "'");
}

// The type and size; strings and bytes are varying, their prefix as wide
// as their WIDTH needs.
void Reader::applyKind(const XmlKind& kind, FieldDef& f, XmlField& xf) const {
    f.type = kind.type;
    f.size = kind.size;
    switch (f.type) {
    case FieldType::String:
        f.varying = true;
        // WIDTH 200 gives a prefix of 1, WIDTH 300 one of 2, and a missing WIDTH one of 4.
        f.size = prefixFor(std::uint64_t(f.width));
        break;
    case FieldType::WideString:
        f.varying = true;
        // A wide character takes two bytes: WIDTH 200 means 400 bytes and a prefix of 2, where an
        // 8-bit string would have 1. The cast comes before the doubling, so a large WIDTH cannot
        // overflow int.
        f.size = prefixFor(std::uint64_t(f.width) * 2);
        break;
    case FieldType::Bytes:
        f.varying = true;
        // A byte field with a SUBTYPE gets the 4-byte prefix whatever its WIDTH says.
        f.size = f.subtype.empty() ? prefixFor(std::uint64_t(f.width)) : 4;
        xf.textBlob = f.subtype == "Text";
        break;
    case FieldType::Bcd:
        // Checked once per field here, since setNumber later passes decimals to canonical as the
        // least scale of each value.
        if (f.decimals > decimal::kMaxScale)
            fault("field " + f.name + " declares " + std::to_string(f.decimals) +
                  " decimals (at most 63)");
        break;
    default:
        break;
    }
}

// Properties add up when METADATA holds several PARAMS elements. They must be in props_ before
// readPacket makes the builder.
void Reader::params() {
    for (const auto& a : x_.attributes())
        props_.push_back(xmlProperty(toWin1252(a.name()), a.value()));
    skip();
}

void Reader::metadata() {
    // FIELDS must occur exactly once, though it may be empty. PARAMS may stand before or after it,
    // and other elements are passed over.
    bool sawFields = false;
    while (nextChild()) {
        if (x_.name() == u"FIELDS") {
            if (sawFields)
                fault("a second FIELDS element");
            sawFields = true;
            while (nextChild()) {
                if (x_.name() != u"FIELD")
                    fault("a " + x_.name().toString().toStdString() + " element among the FIELDS");
                field();
            }
        } else if (x_.name() == u"PARAMS") {
            params();
        } else {
            skip();
        }
    }
    if (!sawFields)
        fault("METADATA without FIELDS");
}

// Strings and bytes branch off first, because the ascii conversion below refuses more than 80
// characters and anything outside ASCII. An empty attribute is therefore an empty string for a
// text field, but an error for an integer, flag or date.
void Reader::setValue(std::size_t col, QStringView text, std::size_t rowNumber) {
    const FieldDef& f = fields_[col];
    switch (f.type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Bytes:
        return setBytesValue(col, text, rowNumber);
    default:
        break;
    }
    const auto s = ascii(text);
    if (!s)
        badValue(f, text, rowNumber, "which is not a value of its type");
    switch (f.type) {
    case FieldType::Int:
    case FieldType::UInt:
    case FieldType::Float:
    case FieldType::Bcd:
        return setNumber(col, *s, text, rowNumber);
    case FieldType::Boolean:
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return builder_->setBool(col, true);
        if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return builder_->setBool(col, false);
        badValue(f, text, rowNumber, "not TRUE or FALSE");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return setMoment(col, *s, text, rowNumber);
    default:
        break;
    }
}

void Reader::setBytesValue(std::size_t col, QStringView text, std::size_t rowNumber) {
    const FieldDef& f = fields_[col];
    if (f.type == FieldType::String || (f.type == FieldType::Bytes && xml_[col].textBlob))
        return builder_->setBytes(col, toWin1252(text));
    // The UTF-16 units go in as they lie in memory, two bytes each.
    if (f.type == FieldType::WideString)
        return builder_->setBytes(col, std::string_view(reinterpret_cast<const char*>(text.utf16()),
                                                        std::size_t(text.size()) * 2));
    QByteArray b64 = text.toLatin1();
    // Base64 may be wrapped over several lines, and the strict decoding below would fail at the
    // line breaks.
    b64.erase(std::remove_if(b64.begin(), b64.end(),
                             [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
              b64.end());
    auto decoded = QByteArray::fromBase64Encoding(
        b64, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        badValue(f, text, rowNumber, "not base64");
    builder_->setBytes(col, std::string_view(decoded.decoded.constData(), std::size_t(decoded.decoded.size())));
}

void Reader::setNumber(std::size_t col, const std::string& s, QStringView text, std::size_t rowNumber) {
    const FieldDef& f = fields_[col];
    // badValue throws, so the code after a refuse runs only with a value that has been parsed.
    auto refuse = [&](const std::string& what) { badValue(f, text, rowNumber, what); };
    switch (f.type) {
    case FieldType::Int: {
        std::int64_t v;
        if (!parseWhole(s, v))
            refuse("not an integer");
        // For size 1 the limit is 128, and -128 to 127 pass. Eight bytes need no check beyond the
        // parse itself; a limit of 0 stands for that.
        const std::int64_t limit = f.size >= 8 ? 0 : std::int64_t(1) << (f.size * 8 - 1);
        if (limit && (v < -limit || v >= limit))
            refuse("out of the range of " + std::to_string(f.size) + " bytes");
        return builder_->setInt(col, v);
    }
    case FieldType::UInt: {
        std::uint64_t v;
        if (!parseWhole(s, v))
            refuse("not an unsigned integer");
        // The size test comes first because shifting a 64-bit value by 64 is undefined. A ui1
        // field accepts 0 to 255.
        if (f.size < 8 && v >= (std::uint64_t(1) << (f.size * 8)))
            refuse("out of the range of " + std::to_string(f.size) + " bytes");
        return builder_->set(col, Value(v));
    }
    case FieldType::Float: {
        double v;
        if (!parseWhole(s, v))
            refuse("not a number");
        return builder_->setDouble(col, v);
    }
    default: // Bcd
        // canonical pads to the field's decimals, so 1.5 with DECIMALS 4 is stored as 1.5000.
        if (!decimal::canonical(s, f.decimals, scratch_))
            refuse("not a decimal number of at most 64 digits");
        return builder_->set(col, Bcd{scratch_, 0, 0});
    }
}

void Reader::setMoment(std::size_t col, const std::string& s, QStringView text, std::size_t rowNumber) {
    const FieldDef& f = fields_[col];
    auto refuse = [&](const std::string& what) { badValue(f, text, rowNumber, what); };
    switch (f.type) {
    case FieldType::Date: {
        std::int64_t d = 0;
        // parseDate ignores whatever follows the eighth digit, so the length is tested here.
        if (s.size() != 8 || !parseDate(s, 0, d))
            refuse("not a date YYYYMMDD");
        return builder_->set(col, Date{std::int32_t(d)});
    }
    case FieldType::Time: {
        std::int64_t ms = 0;
        if (!parseTime(s, 0, ms))
            refuse("not a time HH:MM:SSmmm");
        return builder_->set(col, Time{std::int32_t(ms)});
    }
    default: { // DateTime
        std::int64_t d = 0, ms = 0;
        // parseDate has made sure of eight characters. Exactly eight is a date at midnight, with
        // ms left at 0; with more, s[8] exists and the 9 given to parseTime is at most the length,
        // as parseTime requires.
        if (!parseDate(s, 0, d) || !(s.size() == 8 || (s[8] == 'T' && parseTime(s, 9, ms))))
            refuse("not a date-time YYYYMMDDTHH:MM:SSmmm");
        // Milliseconds on the scale of the day number, kept as a double; TField divides by
        // kMsPerDay to get the days back.
        return builder_->setDouble(col, double(d * kMsPerDay + ms));
    }
    }
}

// Gathers the attributes by field first and stores them afterwards, so values reach the builder in
// field order and a row that is not current is dropped before its values are parsed. number is the
// row's place in ROWDATA, counted from 1.
void Reader::row(std::size_t number) {
    const QXmlStreamAttributes attrs = x_.attributes();
    unsigned status = 0;
    cells_.assign(fields_.size(), QStringView());
    present_.assign(fields_.size(), 0);
    std::size_t guess = 0;
    for (const auto& a : attrs) {
        // Without a RowState the status stays 0, which counts as a current row.
        if (a.name() == u"RowState") {
            const auto s = ascii(a.value());
            if (!s || !parseWhole(*s, status) || status > 0xFF)
                fault("row " + std::to_string(number) + " has the RowState '" +
                      a.value().toString().toStdString() + "'");
            continue;
        }
        // Rows list their attributes in field order: try the next field first.
        std::size_t col = guess < xml_.size() && xml_[guess].attr == a.name() ? guess : xml_.size();
        // The hash is asked only when the guess misses, as after an omitted attribute. With fields
        // A, B and C and a row holding A and C, the guess hits A, then tries B for C and misses;
        // the hash finds C, and guessing goes on behind it.
        if (col == xml_.size())
            col = std::size_t(columnOf_.value(a.name().toString(), qsizetype(xml_.size())));
        if (col == xml_.size())
            fault("row " + std::to_string(number) + " has the attribute " + toWin1252(a.name()) +
                  ", which names no field");
        cells_[col] = a.value();
        present_[col] = 1;
        guess = col + 1;
    }
    if (isCurrentRow(status)) {
        // In a changed row a missing attribute stands for the value of the original row and not
        // for null, so storing the row as it is would lose data. A RowState of 8 passes when all
        // fields are present.
        if (status & kRowModified)
            for (std::size_t i = 0; i < fields_.size(); ++i)
                if (!present_[i])
                    fault("row " + std::to_string(number) + " is a change (RowState " +
                          std::to_string(status) + ") without field " + fields_[i].name +
                          ": it needs its original row merged in, which this reader does not do");
        // The row is added before its cells are set. Fields that the row leaves out are not set at
        // all.
        builder_->addRow();
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (present_[i])
                setValue(i, cells_[i], number);
    }
    skip();
}

void Reader::rows() {
    // Dropped rows count as well, so the number in a message matches the row's position in the
    // file.
    std::size_t number = 0;
    while (nextChild()) {
        if (x_.name() != u"ROW")
            fault("a " + x_.name().toString().toStdString() + " element in the ROWDATA");
        row(++number);
    }
}

DataPacket Reader::read() {
    // A PacketFault is not an Exception, so it passes this catch with the line it already names.
    try {
        return readPacket();
    } catch (const Exception& e) {
        fault(e.what()); // the builder's refusal of a value, placed at its line
    }
}

DataPacket Reader::readPacket() {
    if (!nextChild())
        fault("no DATAPACKET element");
    if (x_.name() != u"DATAPACKET")
        fault("the root element is " + x_.name().toString().toStdString() + ", not DATAPACKET");
    bool sawMetadata = false, sawRows = false;
    while (nextChild()) {
        if (x_.name() == u"METADATA") {
            if (sawMetadata)
                fault("a second METADATA element");
            sawMetadata = true;
            metadata();
            // fields_ and props_ are complete only now, and rows need the builder; this is why
            // ROWDATA before METADATA is refused below.
            builder_.emplace(fields_, props_);
        } else if (x_.name() == u"ROWDATA") {
            if (!sawMetadata)
                fault("ROWDATA before METADATA");
            if (sawRows)
                fault("a second ROWDATA element");
            sawRows = true;
            rows();
        } else {
            skip();
        }
    }
    if (!sawMetadata)
        fault("DATAPACKET without METADATA");
    // Reads on to the end of the document, so that broken markup after the root element is
    // reported too.
    while (!x_.atEnd())
        x_.readNext();
    if (x_.hasError())
        malformed();
    // Without a ROWDATA element the packet has its fields and no rows.
    return builder_->finish();
}

} // namespace

namespace {

// QXmlStreamReader takes time quadratic in the attributes of an element
// (100,000 take half a minute); a station's rows have eleven. The bytes are
// scanned before parsing and an element with more than this many is
// refused. `at(i)` gives the i-th code unit of the document, `find(i, c)`
// the first position from i that holds c (n when none does). The scan
// jumps from markup to markup and over quoted values; the line of an
// element is counted only for the refusal.
constexpr std::size_t kMaxAttributes = 1000;

// An attribute has one quoted value, so counting the values of a tag counts its attributes without
// parsing their names. Comments, CDATA sections, declarations and processing instructions are
// jumped over, since quotes in them belong to no element.
template <class At, class Find> void checkAttributeCounts(std::size_t n, At at, Find find) {
    auto startsWith = [&](std::size_t i, std::string_view s) {
        // i is below n in all calls, so the subtraction cannot wrap around.
        if (n - i < s.size())
            return false;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (at(i + k) != char16_t(s[k]))
                return false;
        return true;
    };
    auto skipPast = [&](std::size_t i, std::string_view end) {
        // The first character of end leads from one candidate to the next. Without a match i
        // reaches n, which also ends the main loop.
        while (i < n && !startsWith(i, end))
            i = find(i + 1, char16_t(end[0]));
        return std::min(n, i + end.size());
    };
    for (std::size_t i = find(0, u'<'); i < n; i = find(i, u'<')) {
        if (startsWith(i, "<!--")) { i = skipPast(i, "-->"); continue; }
        if (startsWith(i, "<![CDATA[")) { i = skipPast(i, "]]>"); continue; }
        if (startsWith(i, "<!") || startsWith(i, "<?")) { i = skipPast(i, ">"); continue; }
        const std::size_t tagAt = i;
        std::size_t values = 0;
        for (++i; i < n; ++i) {
            const char16_t t = at(i);
            if (t == u'>')
                break;
            if (t == u'"' || t == u'\'') {
                ++values;
                // Jumps to the closing quote, so a '>' or the other kind of quote inside a value
                // is not taken for markup.
                i = find(i + 1, t);
                if (i >= n)
                    break;
            }
        }
        // Exactly 1000 attributes pass, 1001 are refused.
        if (values > kMaxAttributes) {
            std::string name;
            // The name is cut at 40 characters, and anything outside ASCII shows as '?'.
            for (std::size_t k = tagAt + 1; k < n && name.size() < 40; ++k) {
                const char16_t t = at(k);
                if (t == u' ' || t == u'\t' || t == u'\r' || t == u'\n' || t == u'/' || t == u'>')
                    break;
                name.push_back(t < 0x80 ? char(t) : '?');
            }
            std::size_t line = 1;
            for (std::size_t k = 0; k < tagAt; ++k)
                line += at(k) == u'\n';
            throw PacketFault("the element " + name + " at line " + std::to_string(line) +
                              " has more than " + std::to_string(kMaxAttributes) + " attributes");
        }
        // Steps past the '>'. In an unfinished tag i was already n and is now n + 1, so a find
        // function must accept a start beyond the end and answer n.
        ++i;
    }
}

void checkAttributeCounts(std::string_view b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    // UTF-16 is told by its byte order mark or by a zero second byte, the high half of an ASCII
    // first character in little-endian order.
    if (b.starts_with("\xFE\xFF") || b.starts_with("\xFF\xFE") || (b.size() > 1 && b[1] == '\0')) {
        const bool big = b.starts_with("\xFE\xFF");
        // Counted in two-byte units; an odd last byte is left out.
        const std::size_t n = b.size() / 2;
        auto at = [p, big](std::size_t i) {
            return big ? char16_t((p[2 * i] << 8) | p[2 * i + 1]) : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        };
        return checkAttributeCounts(n, at, [&](std::size_t i, char16_t c) {
            while (i < n && at(i) != c)
                ++i;
            return std::min(i, n);
        });
    }
    // ASCII-compatible encodings: a byte of 0x80 and up is never markup.
    const std::size_t n = b.size();
    checkAttributeCounts(n, [p](std::size_t i) { return char16_t(p[i]); },
                         [p, n](std::size_t i, char16_t c) {
                             if (i >= n)
                                 return n;
                             // The characters searched for are all ASCII markup, so a plain byte
                             // search finds them.
                             const void* q = std::memchr(p + i, int(c), n - i);
                             return q ? std::size_t(static_cast<const unsigned char*>(q) - p) : n;
                         });
}

// Searches up to the end of the XML declaration, so the word elsewhere in the document does not
// count.
bool declaresEncoding(std::string_view b) {
    if (!b.starts_with("<?xml"))
        return false;
    return b.substr(0, b.find("?>")).find("encoding") != std::string_view::npos;
}

// Line breaks and tabs written as they are inside attribute values stand
// for themselves in the platform's packets (a memo's lines), where a plain
// XML parser would turn them into blanks: they become character references.
// Only the bytes of tags are looked at; ASCII-compatible encodings only.
// `out` is written only when something changes.
constexpr auto kSpecial = [] {
    // A table built at compile time, so the scan of a tag costs one lookup a byte.
    std::array<bool, 256> m{};
    for (unsigned char c : {'"', '\'', '>', '\n', '\r', '\t'})
        m[c] = true;
    return m;
}();

bool protectAttributeBlanks(std::string_view in, std::string& out) {
    out.clear();
    bool changed = false;
    std::size_t copied = 0; // once changed, in[0, copied) is in out
    // Copies the untouched stretch before at, then puts the reference in place of the character.
    // With blanks at 10 and 20, the first call copies bytes 0 to 9 and the second 11 to 19.
    auto protect = [&](std::size_t at, char t) {
        if (!changed)
            out.reserve(in.size() + in.size() / 16);
        changed = true;
        out.append(in.substr(copied, at - copied));
        out += t == '\n' ? "&#10;" : t == '\r' ? "&#13;" : "&#9;";
        copied = at + 1;
    };
    std::size_t i = 0;
    // A section that is never closed takes the scan to the end of the text and is left for the XML
    // reader to judge.
    auto skipTo = [&](std::string_view end) {
        const auto at = in.find(end, i);
        i = at == std::string_view::npos ? in.size() : at + end.size();
    };
    while (i < in.size()) {
        i = in.find('<', i);
        if (i == std::string_view::npos)
            break;
        const std::string_view rest = in.substr(i);
        if (rest.starts_with("<!--")) { skipTo("-->"); continue; }
        if (rest.starts_with("<![CDATA[")) { skipTo("]]>"); continue; }
        if (rest.starts_with("<?")) { skipTo("?>"); continue; }
        if (rest.starts_with("<!")) { skipTo(">"); continue; }
        char quote = 0;
        for (; i < in.size(); ++i) {
            // Only quotes, blanks and '>' matter in a tag.
            while (i < in.size() && !kSpecial[static_cast<unsigned char>(in[i])])
                ++i;
            if (i == in.size())
                break;
            const char t = in[i];
            // Inside a value only the quote that opened it closes it, and a '>' there does not end
            // the tag. CR and LF get a reference each, so a pair of them survives as a pair.
            // Blanks between attributes are left alone.
            if (quote) {
                if (t == quote)
                    quote = 0;
                else if (t == '\n' || t == '\r' || t == '\t')
                    protect(i, t);
            } else if (t == '"' || t == '\'') {
                quote = t;
            } else if (t == '>') {
                ++i;
                break;
            }
        }
    }
    if (changed)
        out.append(in.substr(copied));
    // On false out is empty, and the caller goes on with the text it passed in.
    return changed;
}

} // namespace

DataPacket readXmlPacket(std::string_view bytes) {
    std::string_view b = bytes;
    // Runs on the raw bytes before any conversion or parsing, since it must refuse a costly
    // element before the XML reader meets it.
    checkAttributeCounts(b);
    // protectAttributeBlanks works on single bytes, so text in two-byte units must not go through
    // it.
    if (b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF") || (b.size() > 1 && b[1] == '\0'))
        return Reader(b).read(); // UTF-16: left to the XML reader as it is
    // Both buffers must live until read() returns: b may point into either of them, and the Reader
    // borrows the bytes.
    std::string converted, protectedText;
    const std::size_t bom = b.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // A document that declares no encoding is UTF-8; one that is not valid
    // UTF-8 was saved with the station's 8-bit code page.
    if (!bom && !declaresEncoding(b) && !isValidUtf8(b)) {
        // The converted text still declares no encoding, and the XML reader takes such a text as
        // UTF-8.
        converted = win1252ToUtf8(b);
        b = converted;
    }
    if (protectAttributeBlanks(b, protectedText))
        b = protectedText;
    return Reader(b).read();
}

} // namespace zel
