#pragma once
// A data packet in memory: the field definitions and the rows of a client
// dataset, as the platform's provider produces them and its client dataset
// loads them. Immutable once built and shared between copies, so copying a
// packet (into a variant, into a dataset) costs a reference count.

#include "zelplataforma_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zel {

// Base types of the data-packet format (the low six bits of a type code).
enum class FieldType : std::uint8_t {
    Int = 1,        // signed integer, size 1, 2, 4 or 8
    UInt = 2,       // unsigned integer
    Boolean = 3,    // size 2, zero is false
    Float = 4,      // IEEE double
    Bcd = 5,        // the platform's 34-byte BCD record
    Date = 6,       // int32 days, day 1 being 0001-01-01
    Time = 7,       // int32 milliseconds since midnight
    DateTime = 8,   // double milliseconds, 0001-01-01 00:00 at 86,400,000
    String = 9,     // 8-bit (Windows-1252) string
    WideString = 10,// UTF-16LE string
    Bytes = 11,     // bytes and blobs
};

// Field attribute bits.
enum : std::uint16_t {
    kFieldHidden = 0x01,
    kFieldReadOnly = 0x02,
    kFieldRequired = 0x04,
    kFieldLink = 0x08,
};

// A property of a field or of the dataset, kept as written: its type code,
// its element size, and its values (one unless the array bit is set), each
// value's raw little-endian bytes.
struct Property {
    std::string name;
    std::uint16_t type = 0;   // full type code, varying and array bits included
    std::uint16_t size = 0;
    std::vector<std::string> values;
    friend bool operator==(const Property&, const Property&) = default;
};

struct FieldDef {
    std::string name;          // Windows-1252
    FieldType type = FieldType::String;
    std::uint16_t size = 0;    // fixed-size value bytes, or a varying field's length prefix bytes
    bool varying = false;
    std::uint16_t attributes = 0;
    std::string subtype;       // "Text", "Graphics", "TypedBinary", "Money", "Autoinc", ...
    int width = 0;             // declared width of a string, precision of a BCD
    int decimals = 0;          // scale of a BCD
    std::vector<Property> properties; // every other property, as read
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

struct Date { std::int32_t days = 0; friend bool operator==(Date, Date) = default; };
struct Time { std::int32_t ms = 0; friend bool operator==(Time, Time) = default; };
struct DateTime { double ms = 0; friend bool operator==(DateTime, DateTime) = default; };
// A BCD value as canonical decimal text: optional "-", digits, optional "."
// and exactly `scale` decimals ("-12.340"); precision and scale as declared.
struct Bcd {
    std::string decimal;
    int precision = 0;
    int scale = 0;
    friend bool operator==(const Bcd&, const Bcd&) = default;
};
struct Null { friend bool operator==(Null, Null) = default; };

// One value of a row. Strings and bytes hold their bytes as they are
// (Windows-1252 for 8-bit strings); wide strings their UTF-16 code units.
using Value = std::variant<Null, std::int64_t, std::uint64_t, bool, double, Bcd,
                           Date, Time, DateTime, std::string, std::u16string>;

// Whether two field names are the same name as the platform matches them:
// byte for byte with ASCII letters' case ignored.
ZELPLATAFORMA_EXPORT bool sameFieldName(std::string_view a, std::string_view b);

class ZELPLATAFORMA_EXPORT DataPacket {
public:
    DataPacket();                 // no fields, no rows

    const std::vector<FieldDef>& fields() const;
    const std::vector<Property>& properties() const; // the dataset's own (LCID, ...)
    // Index of the field of that name, ASCII case ignored; -1 when absent.
    int indexOf(std::string_view name) const;

    std::size_t rowCount() const;
    bool isNull(std::size_t row, std::size_t col) const;
    Value value(std::size_t row, std::size_t col) const;
    // The bytes of a String, WideString (UTF-16LE) or Bytes value without a
    // copy; empty for null.
    std::string_view bytes(std::size_t row, std::size_t col) const;

    // Heap bytes held by the packet, for the memory benchmark.
    std::size_t memoryBytes() const;

    friend ZELPLATAFORMA_EXPORT bool operator==(const DataPacket& a, const DataPacket& b);

    struct Impl;
private:
    friend class DataPacketBuilder;
    friend struct PacketAccess;
    std::shared_ptr<const Impl> impl_;
};

// Builds a packet row by row. Every cell of a new row starts null.
class ZELPLATAFORMA_EXPORT DataPacketBuilder {
public:
    explicit DataPacketBuilder(std::vector<FieldDef> fields,
                               std::vector<Property> datasetProperties = {});
    ~DataPacketBuilder();
    DataPacketBuilder(DataPacketBuilder&&) noexcept;
    DataPacketBuilder& operator=(DataPacketBuilder&&) noexcept;

    void reserve(std::size_t rows);
    void addRow();
    void setNull(std::size_t col);
    void set(std::size_t col, const Value& v);
    void setInt(std::size_t col, std::int64_t v);
    void setDouble(std::size_t col, double v);
    void setBool(std::size_t col, bool v);
    // String or Bytes fields: the bytes as they are.
    void setBytes(std::size_t col, std::string_view v);

    // Changes the definition of a field that keeps its cells as they are
    // (a string's width known only once every row is in, a string that
    // turns out to need a memo). Refuses a change of how cells are kept.
    void redefine(std::size_t col, FieldDef def);

    DataPacket finish();

private:
    std::unique_ptr<DataPacket::Impl> impl_;
};

} // namespace zel
