#include "platform/db/TDataSetProvider.h"

#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/Cursor_p.h"
#include "platform/db/db_p.h"

#include <QDateTime>
#include <QSqlField>
#include <algorithm>

namespace zel {
namespace {

enum class Reading { Text, TextNoWidth, Memo, Integer, Real, Boolean, Date, Time, DateTime, Bytes };

struct ColumnRead {
    Reading reading;
    FieldDef def;
};

// Days of the data-packet format: day 1 is 0001-01-01.
const qint64 kDayOne = QDate(1, 1, 1).toJulianDay();

// How a column of each Qt type is read and kept. A text is not here: its
// field follows its width.
struct TypeRule {
    int meta;
    Reading reading;
    FieldType fieldType;
    std::uint16_t size;
    std::uint16_t sizeOnSqlite; // SQLite integers are 64-bit whatever the column says
};
constexpr TypeRule kTypes[] = {
    {QMetaType::Int, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::UInt, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::Short, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::UShort, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::Char, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::SChar, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::UChar, Reading::Integer, FieldType::Int, 4, 8},
    {QMetaType::LongLong, Reading::Integer, FieldType::Int, 8, 8},
    {QMetaType::ULongLong, Reading::Integer, FieldType::Int, 8, 8},
    {QMetaType::Long, Reading::Integer, FieldType::Int, 8, 8},
    {QMetaType::ULong, Reading::Integer, FieldType::Int, 8, 8},
    {QMetaType::Double, Reading::Real, FieldType::Float, 8, 8},
    {QMetaType::Float, Reading::Real, FieldType::Float, 8, 8},
    {QMetaType::Bool, Reading::Boolean, FieldType::Boolean, 2, 2},
    {QMetaType::QDate, Reading::Date, FieldType::Date, 4, 4},
    {QMetaType::QTime, Reading::Time, FieldType::Time, 4, 4},
    {QMetaType::QDateTime, Reading::DateTime, FieldType::DateTime, 8, 8},
    {QMetaType::QByteArray, Reading::Bytes, FieldType::Bytes, 4, 4},
};

const TypeRule* typeRule(int meta) {
    for (const TypeRule& t : kTypes)
        if (t.meta == meta)
            return &t;
    return nullptr;
}

// A string field of that width, its length prefix as wide as the width needs.
void defineText(FieldDef& def, int width) {
    def.type = FieldType::String;
    def.varying = true;
    def.size = width <= 0xFF ? 1 : 2;
    def.width = width;
    def.subtype.clear();
}

// A text too long for a string field: a memo, as on the platform.
void defineMemo(FieldDef& def) {
    def.type = FieldType::Bytes;
    def.size = 4;
    def.varying = true;
    def.width = 0;
    def.subtype = "Text";
}

ColumnRead columnOf(const QSqlField& f, Engine engine, bool constraints) {
    ColumnRead c;
    c.def.name = toWin1252(f.name());
    if (constraints && f.requiredStatus() == QSqlField::Required)
        c.def.attributes |= kFieldRequired;
    if (const TypeRule* t = typeRule(f.metaType().id())) {
        c.reading = t->reading;
        c.def.type = t->fieldType;
        c.def.size = engine == Engine::SQLite ? t->sizeOnSqlite : t->size;
        if (t->reading == Reading::Bytes) {
            c.def.varying = true;
            c.def.subtype = "Binary";
        }
        return c;
    }
    const int width = f.length() > 0 ? f.length() : 0;
    if (width > 0xFFFF) {
        c.reading = Reading::Memo;
        defineMemo(c.def);
    } else if (width > 0) {
        c.reading = Reading::Text;
        defineText(c.def, width);
    } else {
        // No declared width (SQLite TEXT, PostgreSQL text and varchar): the
        // width of the longest value, known once every row is in.
        c.reading = Reading::TextNoWidth;
        defineText(c.def, 1);
    }
    return c;
}

// The width of a text column of no declared width: its longest value, at
// least 1; past what a string field holds, a memo, so that nothing is cut.
FieldDef finalWidth(FieldDef def, std::size_t longest) {
    if (longest > 0xFFFF)
        defineMemo(def);
    else
        defineText(def, std::max(1, int(longest)));
    return def;
}

[[noreturn]] void cannotConvert(const ColumnRead& c, std::size_t row, const QVariant& v) {
    throw EConvertError("the value '" + toWin1252(v.toString()) + "' of column " + c.def.name +
                        " in row " + std::to_string(row + 1) + " does not convert to its type");
}

// longest: the longest text of the column so far.
void putValue(DataPacketBuilder& b, std::size_t col, const ColumnRead& c, db_p::Cursor& q, std::string& tmp,
              std::size_t row, std::size_t& longest) {
    const int i = int(col);
    if (q.isNull(i))
        return; // every cell of a new row starts null
    bool ok = true;
    switch (c.reading) {
    case Reading::Text:
    case Reading::Memo:
        b.setBytes(col, q.text(i, tmp));
        return;
    case Reading::TextNoWidth: {
        const std::string_view t = q.text(i, tmp);
        longest = std::max(longest, t.size());
        b.setBytes(col, t);
        return;
    }
    case Reading::Integer: {
        const long long n = q.integer(i, ok);
        if (!ok)
            cannotConvert(c, row, q.value(i));
        b.setInt(col, n);
        return;
    }
    case Reading::Real: {
        const double d = q.floating(i, ok);
        if (!ok)
            cannotConvert(c, row, q.value(i));
        b.setDouble(col, d);
        return;
    }
    default:
        break;
    }
    const QVariant v = q.value(i);
    switch (c.reading) {
    case Reading::Boolean:
        b.setBool(col, v.toBool());
        return;
    case Reading::Date: {
        const QDate d = v.toDate();
        if (!d.isValid())
            cannotConvert(c, row, v);
        b.set(col, Date{std::int32_t(d.toJulianDay() - kDayOne + 1)});
        return;
    }
    case Reading::Time: {
        const QTime t = v.toTime();
        if (!t.isValid())
            cannotConvert(c, row, v);
        b.set(col, Time{t.msecsSinceStartOfDay()});
        return;
    }
    case Reading::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            cannotConvert(c, row, v);
        const double days = double(dt.date().toJulianDay() - kDayOne + 1);
        b.set(col, DateTime{days * 86400000.0 + dt.time().msecsSinceStartOfDay()});
        return;
    }
    case Reading::Bytes: {
        const QByteArray a = v.toByteArray();
        b.setBytes(col, std::string_view(a.constData(), std::size_t(a.size())));
        return;
    }
    default:
        return;
    }
}

// Leaves the query closed and as it was configured, whatever happens.
struct Restore {
    TADOQuery* q;
    TCursorLocation before;
    ~Restore() {
        q->Close();
        q->CursorLocation = before;
    }
};

} // namespace

TDataSetProvider::TDataSetProvider(QObject* owner) : QObject(owner) {}
TDataSetProvider::~TDataSetProvider() = default;

DataPacket TDataSetProvider::GetData() {
    if (!DataSet)
        throw EDatabaseError(toWin1252(QStringLiteral("cannot get the data of %1: it has no data set")
                                             .arg(objectName().isEmpty() ? QStringLiteral("the provider")
                                                                         : objectName())));
    TADOQuery* ds = DataSet;
    ds->Close();
    Restore restore{ds, ds->CursorLocation};
    // The rows go straight from the statement into the packet.
    ds->CursorLocation = TCursorLocation::clUseServer;
    ds->Open();

    db_p::Cursor& q = ds->cursor();
    const Engine engine = ds->Connection()->settings().engine;
    const QSqlRecord& rec = ds->Record();
    std::vector<ColumnRead> columns;
    std::vector<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        columns.push_back(columnOf(rec.field(i), engine, Constraints));
        defs.push_back(columns.back().def);
    }
    DataPacketBuilder b(std::move(defs));
    std::string tmp;
    std::vector<std::size_t> longests(columns.size(), 0);
    std::size_t row = 0;
    while (!ds->Eof()) {
        b.addRow();
        for (std::size_t c = 0; c < columns.size(); ++c)
            putValue(b, c, columns[c], q, tmp, row, longests[c]);
        ++row;
        ds->Next();
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].reading == Reading::TextNoWidth)
            b.redefine(c, finalWidth(columns[c].def, longests[c]));
    return b.finish();
}

} // namespace zel
