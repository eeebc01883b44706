// Binary packets made byte by byte: the layouts of the format notes that the
// project's own writer never produces (fixed-size texts, BCD records of other
// precisions, records of a file saved with pending changes).

#include "PacketBytes.h"

#include "platform/cds/CdsReader.h"

#include <gtest/gtest.h>

using namespace zel;
using cds_test::PacketBytes;
using cds_test::packet;
using cds_test::widthProperty;

namespace {

std::string reasonOf(const std::string& bytes) {
    try {
        CdsReader::readBytes(bytes);
    } catch (const EDataPacketError& e) {
        return e.reason();
    }
    return "(read)";
}

// A one-field packet of one record holding `value` (null map byte 0).
std::string oneValue(unsigned size, unsigned type, const std::string& value,
                     const std::string& props = {}, unsigned propCount = 0) {
    PacketBytes fields;
    fields.field("F", size, type, 0, propCount, props);
    return packet(1, fields.str(), 1, PacketBytes().u8(0).u8(0).raw(value).str());
}

std::string bcdRecord(unsigned precision, unsigned signPlaces, std::initializer_list<unsigned> digits) {
    PacketBytes r;
    r.u8(precision).u8(signPlaces);
    for (unsigned d : digits)
        r.u8(d);
    std::string s = r.str();
    s.resize(34, '\0');
    return s;
}

} // namespace

TEST(cds_binary, integers_widen_by_their_sign) {
    const struct { unsigned size, type; const char* bytes; Value v; } cases[] = {
        {1, 1, "\xFF", std::int64_t(-1)},
        {2, 1, "\x00\x80", std::int64_t(-32768)},
        {4, 1, "\xFE\xFF\xFF\xFF", std::int64_t(-2)},
        {1, 2, "\xFF", std::uint64_t(255)},
        {4, 2, "\xFF\xFF\xFF\xFF", std::uint64_t(4294967295u)},
        {2, 3, "\x00\x01", true}, // any bit set is true
        {2, 3, "\x00\x00", false},
        {4, 6, "\x01\x00\x00\x00", Date{1}},
        {4, 7, "\xFF\xFF\xFF\xFF", Time{-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.v));
        const DataPacket p = CdsReader::readBytes(oneValue(c.size, c.type, std::string(c.bytes, c.size)));
        EXPECT_EQ(p.value(0, 0), c.v);
    }
}

TEST(cds_binary, fixed_texts_end_at_their_first_nul) {
    EXPECT_EQ(CdsReader::readBytes(oneValue(6, 9, std::string("AB\0\0C\0", 6))).value(0, 0),
              Value(std::string("AB")));
    EXPECT_EQ(CdsReader::readBytes(oneValue(3, 9, "ABC")).value(0, 0), Value(std::string("ABC")));
    EXPECT_EQ(CdsReader::readBytes(oneValue(6, 10, std::string("a\0b\0\0\0", 6))).value(0, 0),
              Value(std::u16string(u"ab")));
    EXPECT_EQ(CdsReader::readBytes(oneValue(4, 11, std::string("\0\1\0\2", 4))).bytes(0, 0),
              std::string("\0\1\0\2", 4));
    // A two-byte length prefix on a varying text.
    EXPECT_EQ(CdsReader::readBytes(oneValue(2, 0x49, std::string("\x03\x00xyz", 5))).value(0, 0),
              Value(std::string("xyz")));
}

// The 34-byte BCD record, read where it has the believed shape, refused
// clearly where it does not.
TEST(cds_binary, bcd_records) {
    const std::string decl = widthProperty("WIDTH", 10) + widthProperty("DECIMALS", 2);
    const struct { std::string record; Value v; } good[] = {
        {bcdRecord(4, 2, {0x12, 0x34}), Bcd{"12.34", 10, 2}},
        {bcdRecord(3, 0x82, {0x12, 0x30}), Bcd{"-1.23", 10, 2}},        // odd precision, negative
        {bcdRecord(1, 1, {0x50}), Bcd{"0.50", 10, 2}},                  // padded to the declared scale
        {bcdRecord(4, 3, {0x12, 0x30}), Bcd{"1.23", 10, 2}},            // a zero decimal too many dropped
        {bcdRecord(4, 3, {0x12, 0x35}), Bcd{"1.235", 10, 3}},           // never rounded away
        {bcdRecord(2, 4, {0x25}), Bcd{"0.0025", 10, 4}},                // places past the digits
        {bcdRecord(0, 0, {}), Bcd{"0.00", 10, 2}},
        {bcdRecord(2, 0x80, {0x00}), Bcd{"0.00", 10, 2}},               // no negative zero
        {bcdRecord(12, 0, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12}), Bcd{"123456789012.00", 14, 2}},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(testing::PrintToString(c.v));
        EXPECT_EQ(CdsReader::readBytes(oneValue(34, 5, c.record, decl, 2)).value(0, 0), c.v);
    }
    EXPECT_EQ(reasonOf(oneValue(34, 5, bcdRecord(4, 2, {0x1A, 0x34}), decl, 2)),
              "BCD value of field F in record 1 is not readable: it has a digit nibble over 9 at byte 65");
    EXPECT_EQ(reasonOf(oneValue(34, 5, bcdRecord(65, 2, {}), decl, 2)),
              "BCD value of field F in record 1 is not readable: it has a precision over 64 digits at byte 65");
    EXPECT_EQ(reasonOf(oneValue(34, 5, bcdRecord(4, 0x42, {0x12}), decl, 2)),
              "BCD value of field F in record 1 is not readable: it has the special-value bit set at byte 65");
    EXPECT_EQ(reasonOf(oneValue(8, 5, "12345678")), "field F of type 5 has the size 8 at byte 24");
}

// A file saved with pending changes: unmodified, inserted and modified
// records are rows, in file order; originals, deleted records and unused
// slots are not.
TEST(cds_binary, pending_changes_keep_the_current_rows) {
    PacketBytes fields;
    fields.field("N", 4, 1);
    PacketBytes recs;
    const std::pair<unsigned, int> records[] = {
        {0x00, 1}, {0x01, 2}, {0x08, 20}, {0x02, 3}, {0x04, 4}, {0x20, 5}, {0x40, 6}, {0x04 | 0x08, 7}};
    for (const auto& [status, v] : records)
        recs.u8(status).u8(0).i32(v);
    const DataPacket p = CdsReader::readBytes(packet(1, fields.str(), 8, recs.str()));
    std::vector<Value> got;
    for (std::size_t r = 0; r < p.rowCount(); ++r)
        got.push_back(p.value(r, 0));
    EXPECT_EQ(got, (std::vector<Value>{std::int64_t(1), std::int64_t(20), std::int64_t(4),
                                       std::int64_t(6), std::int64_t(7)}));
}

TEST(cds_binary, a_change_that_needs_its_original_is_refused) {
    PacketBytes fields;
    fields.field("N", 4, 1).field("NOME", 1, 0x49);
    PacketBytes recs;
    recs.u8(0x01).u8(0).i32(1).text("a");    // the original
    recs.u8(0x08).u8(0x02).text("b");        // N "not changed", NOME changed
    EXPECT_EQ(reasonOf(packet(2, fields.str(), 2, recs.str())),
              "record 2 is a change that leaves field N unchanged: it needs its original record "
              "merged in, which this reader does not do at byte 57");
    // The same mark on a record that is not a row (an original) is no matter.
    PacketBytes skipped;
    skipped.u8(0x01).u8(0x02).text("a").u8(0).u8(0).i32(5).text("c");
    EXPECT_EQ(CdsReader::readBytes(packet(2, fields.str(), 2, skipped.str())).rowCount(), 1u);
}

TEST(cds_binary, types_twelve_to_fifteen_are_refused_by_name) {
    const struct { unsigned type; const char* reason; } cases[] = {
        {12, "field F has the type ADT (12), which this reader does not read at byte 24"},
        {13, "field F has the type array (13), which this reader does not read at byte 24"},
        {14, "field F has the type nested dataset (14), which this reader does not read at byte 24"},
        {0x4F, "field F has the type reference (15), which this reader does not read at byte 24"},
        {0x89, "field F is an array (type code 0x0089), which this reader does not read at byte 24"},
        {16, "field F has an unknown type 16 (code 0x0010) at byte 24"},
        {0, "field F has an unknown type code 0x0000 at byte 24"},
        {0x149, "field F has an unknown type code 0x0149 at byte 24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reasonOf(oneValue(4, c.type, "abcd")), c.reason);
}

TEST(cds_binary, field_properties_are_kept) {
    PacketBytes props;
    props.name("SUBTYPE").u16(1).u16(0x49).text("Text");
    props.name("WIDTH").u16(4).u16(1).i32(70000);
    props.name("ORIGIN").u16(1).u16(0x49).text("T.C");
    props.name("LIST").u16(2).u16(0x82).u32(2).u16(1).u16(2);
    const DataPacket p = CdsReader::readBytes(oneValue(4, 0x4B, std::string("\x02\0\0\0hi", 6), props.str(), 4));
    const FieldDef& f = p.fields()[0];
    EXPECT_EQ(f.subtype, "Text");
    EXPECT_EQ(f.width, 70000);
    ASSERT_EQ(f.properties.size(), 2u);
    EXPECT_EQ(f.properties[0].name, "ORIGIN");
    EXPECT_EQ(f.properties[0].values, std::vector<std::string>{"T.C"});
    EXPECT_EQ(f.properties[1].values, (std::vector<std::string>{std::string("\1\0", 2), std::string("\2\0", 2)}));
    EXPECT_EQ(p.bytes(0, 0), "hi");
}
