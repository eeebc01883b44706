// Every field type the packet holds goes through the writer and back, in
// both encodings, to the same packet.

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace zel;

namespace {

// Builds one packet with a column for each supported type and size, writes it as binary and as
// XML, and requires the reader to return an equal packet. everyType fixes the column order, and
// everyTypePacket supplies the values in that same order, so both must change together. The later
// tests look at single cells by index, at the literal XML text and at files on disk. The last one
// feeds the writer values that an encoding cannot hold and compares the reasons it gives.
FieldDef def(const char* name, FieldType t, std::uint16_t size, bool varying = false, int width = 0,
             const char* subtype = "", int decimals = 0, std::uint16_t attrs = 0) {
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    f.varying = varying;
    f.width = width;
    f.subtype = subtype;
    f.decimals = decimals;
    f.attributes = attrs;
    return f;
}

// A date that does not exist is reported as a test failure here, rather than quietly becoming day
// 0.
std::int32_t day(int y, int m, int d) {
    std::int64_t n = 0;
    EXPECT_TRUE(dayNumberFromCivil(y, m, d, n));
    return std::int32_t(n);
}

// Holds the bytes 0 to 255 in order, so a blob that passes through either encoding meets the zero
// byte, control characters and the upper half.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(char(i));
    return s;
}

// Fields as both encodings describe them (varying texts, length prefixes as
// their widths imply), so that XML can carry the packet whole.
std::vector<FieldDef> everyType() {
    // The positions count from 0 and are used as plain numbers further down: 11 is FIXED, 13 DAY,
    // 15 STAMP, 16 NAME, 18 WIDE, 19 PICTURE and 22 ID. A field inserted in the middle shifts
    // them. NAME fits a 1-byte length with its width of 20, while LONG_NAME with 300 needs 2
    // bytes.
    return {
        def("I1", FieldType::Int, 1),
        def("I2", FieldType::Int, 2),
        def("I4", FieldType::Int, 4, false, 0, "", 0, kFieldRequired),
        def("I8", FieldType::Int, 8),
        def("U1", FieldType::UInt, 1),
        def("U2", FieldType::UInt, 2),
        def("U4", FieldType::UInt, 4),
        def("U8", FieldType::UInt, 8),
        def("FLAG", FieldType::Boolean, 2),
        def("REAL", FieldType::Float, 8),
        def("MONEY", FieldType::Float, 8, false, 0, "Money"),
        def("FIXED", FieldType::Bcd, 34, false, 18, "", 4),
        def("FIXED_FREE", FieldType::Bcd, 34),
        def("DAY", FieldType::Date, 4),
        def("CLOCK", FieldType::Time, 4),
        def("STAMP", FieldType::DateTime, 8),
        def("NAME", FieldType::String, 1, true, 20),
        def("LONG_NAME", FieldType::String, 2, true, 300),
        def("WIDE", FieldType::WideString, 1, true, 10),
        def("PICTURE", FieldType::Bytes, 4, true, 0, "Graphics"),
        def("NOTES", FieldType::Bytes, 4, true, 0, "Text"),
        def("RAW", FieldType::Bytes, 1, true, 16),
        def("ID", FieldType::Int, 4, false, 0, "Autoinc", 0, kFieldReadOnly),
        def("Species No", FieldType::Int, 4), // not an XML name: gets an attrname of its own
    };
}

Property lcid(std::int32_t v) {
    Property p;
    p.name = "LCID";
    p.type = 0x01;
    p.size = 4;
    // Copies the four bytes of v as they lie in memory, zeros included, thanks to the explicit
    // length. On a little-endian machine 1046 (0x0416) is stored as 16 04 00 00.
    p.values.emplace_back(reinterpret_cast<const char*>(&v), 4);
    return p;
}

DataPacket everyTypePacket() {
    Property key;
    key.name = "PRIMARY_KEY";
    key.type = 0x82;
    key.size = 2;
    // The length 2 keeps the zero byte, which a plain literal would lose. Read low byte first, 17
    // 00 is 23, the number the XML test expects in PRIMARY_KEY.
    key.values = {std::string("\x17\0", 2)};
    DataPacketBuilder b(everyType(), {lcid(1046), key});
    // Covers a character inside Windows-1252, one outside it, one that takes two UTF-16 units, and
    // a quote that XML has to escape.
    const std::u16string wide = u"a\u00E7\u4E2D\U0001F600\"";
    // One value for each column, in the order of everyType. Several would be damaged by too narrow
    // a type: 1 << 40 needs more than 32 bits, 4000000000 does not fit a signed 32-bit integer,
    // and 1 << 63 does not fit a signed 64-bit one. The 280 characters go past what a 1-byte
    // length can say.
    const Value typical[] = {
        std::int64_t(-5), std::int64_t(-1234), std::int64_t(3355443), std::int64_t(1) << 40,
        std::uint64_t(200), std::uint64_t(60000), std::uint64_t(4000000000u), std::uint64_t(1) << 63,
        true, 3.14159, 1234.5, Bcd{"-12345678901234.5678", 0, 0}, Bcd{"0.5", 0, 0},
        Date{day(2024, 2, 29)}, Time{10 * 3600000 + 1}, DateTime{double(day(2024, 2, 29)) * 86400000.0 + 45296789},
        std::string("Caixa do sal\xE3o"), std::string(280, 'x'), wide, allBytes(),
        std::string("line 1\r\nline 2\t<&>\"' \x80\xFF"), std::string("\x00\x01\x02", 3),
        std::int64_t(7), std::int64_t(42)};
    // The limits of the integer types, the sign of a negative zero, infinity, the first day of
    // year 1 and the last millisecond of a day. The empty texts must stay distinct from the nulls
    // of the next row.
    const Value extremes[] = {
        std::int64_t(-128), std::int64_t(32767), std::int64_t(std::numeric_limits<std::int32_t>::min()),
        std::numeric_limits<std::int64_t>::min(), std::uint64_t(255), std::uint64_t(65535),
        std::uint64_t(std::numeric_limits<std::uint32_t>::max()), std::numeric_limits<std::uint64_t>::max(),
        false, -0.0, std::numeric_limits<double>::infinity(), Bcd{"0.0001", 0, 0},
        Bcd{"-9999999999999999999999999999999999999999999999999999999999999999", 0, 0},
        Date{1}, Time{86399999}, DateTime{86400000.0}, std::string(), std::string(), std::u16string(),
        std::string(), std::string(), std::string(), std::int64_t(0), std::int64_t(-1)};
    b.addRow();
    for (std::size_t i = 0; i < std::size(typical); ++i)
        b.set(i, typical[i]);
    b.addRow();
    for (std::size_t i = 0; i < std::size(extremes); ++i)
        b.set(i, extremes[i]);
    b.addRow(); // every cell null
    b.addRow();
    // The upper end of the calendar. The stamp adds 86399999 ms, the last millisecond of
    // 9999-12-31; the other cells of this row stay null.
    b.set(13, Date{day(9999, 12, 31)});
    b.set(15, DateTime{double(day(9999, 12, 31)) * 86400000.0 + 86399999});
    return b.finish();
}

} // namespace

TEST(cds_round_trip, every_type_through_binary) {
    const DataPacket p = everyTypePacket();
    EXPECT_EQ(CdsReader::readBytes(CdsWriter::toBinary(p)), p);
}

TEST(cds_round_trip, every_type_through_xml) {
    const DataPacket p = everyTypePacket();
    const std::string xml = CdsWriter::toXml(p);
    // The same readBytes takes both encodings and tells them apart by their content. The document
    // is printed on failure, since a mismatch is hard to place without it.
    EXPECT_EQ(CdsReader::readBytes(xml), p) << xml;
}

TEST(cds_round_trip, binary_and_xml_agree_value_for_value) {
    const DataPacket p = everyTypePacket();
    const DataPacket fromBinary = CdsReader::readBytes(CdsWriter::toBinary(p));
    // Starts from the packet that came out of the binary form, so the comparison sets one
    // encoding's result against the other's and not against the builder's packet.
    EXPECT_EQ(CdsReader::readBytes(CdsWriter::toXml(fromBinary)), fromBinary);
}

TEST(cds_round_trip, values_come_back_typed) {
    const DataPacket p = CdsReader::readBytes(CdsWriter::toBinary(everyTypePacket()));
    // The value was built with 0 and 0, and comes back with the field's width 18 and 4 decimals.
    // FIXED_FREE declares neither, so 0.5 gets 1 and 1 from its own digits.
    EXPECT_EQ(p.value(0, 11), Value(Bcd{"-12345678901234.5678", 18, 4}));
    EXPECT_EQ(p.value(0, 12), Value(Bcd{"0.5", 1, 1}));
    EXPECT_EQ(p.value(1, 11), Value(Bcd{"0.0001", 18, 4}));
    EXPECT_EQ(p.value(0, 18), Value(std::u16string(u"a\u00E7\u4E2D\U0001F600\"")));
    EXPECT_EQ(p.bytes(0, 19), allBytes());
    EXPECT_EQ(p.value(1, 9), Value(-0.0));
    // Needed besides the comparison above, because -0.0 == 0.0 holds and a lost sign would go
    // unnoticed.
    EXPECT_TRUE(std::signbit(std::get<double>(p.value(1, 9))));
    EXPECT_EQ(p.value(2, 16), Value(Null{}));
    EXPECT_EQ(p.value(1, 16), Value(std::string())); // empty, not null
    EXPECT_EQ(p.fields()[22].subtype, "Autoinc");
    EXPECT_EQ(p.fields()[22].attributes, kFieldReadOnly);
}

TEST(cds_round_trip, xml_writes_the_platform_forms) {
    const std::string xml = CdsWriter::toXml(everyTypePacket());
    // Milliseconds follow the seconds without a separator: 36000001 ms is 10:00:00001. A stamp at
    // midnight is written as the date alone. Line breaks and tabs become character references,
    // because an XML parser turns literal ones in an attribute into spaces. The blank in "Species
    // No" cannot stand in an XML name, so attrname gets an underscore and fieldname keeps the real
    // name.
    for (const char* form : {
             R"(<FIELD attrname="FIXED" fieldtype="fixed" WIDTH="18" DECIMALS="4"/>)",
             R"(<FIELD attrname="MONEY" fieldtype="r8" SUBTYPE="Money"/>)",
             R"(<FIELD fieldname="Species No" attrname="Species_No" fieldtype="i4"/>)",
             R"(<PARAMS LCID="1046" PRIMARY_KEY="23"/>)",
             R"(DAY="20240229" CLOCK="10:00:00001" STAMP="20240229T12:34:56789")",
             R"(DAY="00010101" CLOCK="23:59:59999" STAMP="00010101")",
             R"(NOTES="line 1&#13;&#10;line 2&#9;&lt;&amp;&gt;&quot;' €ÿ")",
             R"(FLAG="TRUE")",
         })
        EXPECT_NE(xml.find(form), std::string::npos) << form;
}

TEST(cds_round_trip, write_file_replaces_the_file_whole) {
    const auto dir = std::filesystem::temp_directory_path() / "cds_round_trip_file";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "P.CDS").string();
    const DataPacket p = everyTypePacket();
    CdsWriter::writeFile(path, p, PacketEncoding::Binary);
    EXPECT_EQ(CdsReader::readFile(path), p);
    // The second write goes to the same path with the other encoding, and the file name keeps its
    // ending. Reading it back shows that nothing of the binary content remains and that the reader
    // does not go by the name.
    CdsWriter::writeFile(path, p, PacketEncoding::Xml);
    EXPECT_EQ(CdsReader::encodingOf(CdsWriter::toXml(p)), PacketEncoding::Xml);
    EXPECT_EQ(CdsReader::readFile(path), p);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary left
    std::filesystem::remove_all(dir);
}

// What an encoding cannot carry is refused, naming the field and the row.
TEST(cds_round_trip, writer_refuses_what_the_encoding_cannot_carry) {
    struct Case {
        FieldDef field;
        Value value;
        bool xml;
        const char* message;
    };
    // The values sit just past a limit: 256 bytes against the 255 that one byte can count, day 0
    // against 1 January of year 1, and 86400000 ms against a last valid 86399999. U+0001 is not
    // allowed in XML 1.0 even as a reference. A wrong field size is reported without a row, since
    // it does not depend on the data.
    const Case cases[] = {
        {def("S", FieldType::String, 1, true), std::string(256, 'a'), false,
         "field S of row 1 holds 256 bytes, more than its 1-byte length can say"},
        {def("S", FieldType::String, 1, true), std::string("a\x01"), true,
         "field S of row 1 holds U+0001, which XML cannot carry"},
        {def("D", FieldType::Date, 4), Date{0}, true, "field D of row 1 holds a date outside the years 1 to 9999"},
        {def("T", FieldType::Time, 4), Time{86400000}, true, "field T of row 1 holds a time outside the day"},
        {def("B", FieldType::Bytes, 4, false), std::string("abc"), false,
         "field B of row 1 holds 3 bytes, but its values take 4"},
        {def("I", FieldType::Int, 3), std::int64_t(1), false, "field I has the size 3, which its type does not take"},
    };
    for (const Case& c : cases) {
        DataPacketBuilder b({c.field});
        b.addRow();
        b.set(0, c.value);
        // This stands outside the try block: the builder has to accept the value, so that the
        // refusal comes from the writer.
        const DataPacket p = b.finish();
        try {
            c.xml ? CdsWriter::toXml(p) : CdsWriter::toBinary(p);
            ADD_FAILURE() << "written: " << c.message;
        } catch (const EDataPacketError& e) {
            EXPECT_EQ(e.reason(), c.message);
        }
    }
}
