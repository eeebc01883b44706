// Broken input: each is a clear error that says what was wrong and where,
// never a crash or an allocation the file could not back.

#include "PacketBytes.h"

#include "platform/cds/CdsReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace zel;

namespace {

// Feeds damaged data packets to CdsReader and compares the whole reason of the error, position
// included. Most inputs start from one good sample, binary or XML, that is cut short, patched at a
// byte or altered by a text replacement; the others are assembled from nothing. The samples are
// loaded once and then copied for each change, and reasonOf turns the outcome into a text that a
// table of cases can hold. The expected offsets and row numbers depend on the exact bytes of the
// samples, so a changed sample means new numbers here.
std::string dataPath(const std::string& name) {
    // The fallback is relative, so without the variable the tests have to run from the folder that
    // holds tests/data.
    const char* dir = std::getenv("ZEL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/cds/" + name;
}

// A file that cannot be opened gives an empty text and no error; the first sign of it is then a
// failing case.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The static is filled on the first call and stays put, so callers may keep references and
// pointers to it.
const std::string& sampleCds() {
    static const std::string b = slurp(dataPath("PARAMETROSZEL.CDS"));
    return b;
}

const std::string& sampleXml() {
    static const std::string b = slurp(dataPath("PARAMETROSZEL.xml"));
    return b;
}

// Returns the reader's reason, or "(read)" when the bytes were accepted. Other exception types are
// not caught, so they fail the test that called it.
std::string reasonOf(std::string_view bytes) {
    try {
        CdsReader::readBytes(bytes);
    } catch (const EDataPacketError& e) {
        return e.reason();
    }
    return "(read)";
}

// Overwrites sizeof v bytes in a copy of the sample, in the byte order of the machine. The caller
// must keep at + sizeof v within the sample, since nothing here checks it.
template <class T> std::string patched(std::size_t at, T v) {
    std::string b = sampleCds();
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
}

// Changes the first match alone, which decides the field or row a case is about: the first
// WIDTH="4" belongs to CDFILIAL. If the text is absent the expectation names it, and replace then
// throws out_of_range, so no case runs on an unchanged sample.
std::string replaced(const std::string& from, const std::string& to) {
    std::string x = sampleXml();
    const auto at = x.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return x.replace(at, from.size(), to);
}

} // namespace

TEST(cds_bad_input, binary_faults_say_what_and_at_which_byte) {
    // The sample has 402 bytes: the header up to 24, the fields up to 284, the property count at
    // 284, the properties from 286 to 299, then 103 bytes of records.
    const std::string& s = sampleCds();
    // The patch offsets follow from that layout. The field at byte 24 has a length byte and the 6
    // letters of INCOR1, so its size is at 31 and its type at 33, or 0x21. The one at 114 has 1 +
    // 8 bytes of name, which puts the size of CDFILIAL at 123, or 0x7b. At 332 stands the length
    // byte of a value: 0xF0 asks for 240 bytes, while 402 - 333 leaves 69.
    const struct { std::string bytes; const char* reason; } cases[] = {
        {"", "the file is empty"},
        {"ABCDEFGH", "wrong signature 41 42 43 44 at byte 0: neither a binary data packet (96 19 E0 BD) nor XML"},
        {s.substr(0, 10), "truncated header: 10 bytes, 24 needed at byte 10"},
        {s.substr(0, 212), "truncated field list at byte 201"},
        {s.substr(0, 290), "truncated properties of the dataset: 1 property cannot fit the 4 bytes left at byte 286"},
        {s.substr(0, 320), "truncated record 1 in field INCOR5 at byte 319"},
        {s.substr(0, 400), "truncated record 2 in field UTILIZAIMPFIS at byte 400"},
        {patched<std::uint16_t>(22, 300), "the header gives 300 as the offset of the first record, but "
                                          "the field list and properties end at byte 299"},
        {patched<std::uint16_t>(12, 0xFFFF), "truncated field list: 65535 fields cannot fit the 378 bytes left at byte 24"},
        {patched<std::int32_t>(14, 0x7FFFFFFF), "record count 2147483647 runs past the end: 103 bytes left for the records at byte 299"},
        {patched<std::int32_t>(14, -1), "negative record count -1 at byte 14"},
        {patched<std::uint16_t>(0x21, 0x17), "field INCOR1 has an unknown type 23 (code 0x0017) at byte 24"},
        {patched<std::uint16_t>(0x123, 0xFFFF), "truncated property LCID of the dataset at byte 295"},
        {patched<std::uint16_t>(0x11c, 0xFFFF), "truncated properties of the dataset: 65535 properties cannot fit "
                                                "the 116 bytes left at byte 286"},
        {patched<std::uint8_t>(332, 0xF0), "value of field CDCAIXA in record 1 runs past the end: 240 bytes, "
                                           "69 left at byte 332"},
        {patched<std::uint8_t>(0x7b, 3), "field CDFILIAL has a length of 3 bytes (1, 2 or 4 expected) at byte 114"},
        {s + "xy", "2 bytes left over after the last record at byte 402"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reasonOf(c.bytes), c.reason);
}

TEST(cds_bad_input, property_arrays_are_checked_before_they_are_allocated) {
    using cds_test::PacketBytes;
    PacketBytes props;
    // The properties start at 26, after the header and their own count. The name takes 12 bytes,
    // size and type 4, so the array's count is at byte 42 and nothing follows it. Memory reserved
    // on the word of that count would be over 8 GB.
    props.name("PRIMARY_KEY").u16(2).u16(0x82).u32(0xFFFFFFFF);
    EXPECT_EQ(reasonOf(cds_test::packet(0, "", 0, "", 1, props.str())),
              "property PRIMARY_KEY of the dataset runs past the end: 4294967295 values of 2 bytes, "
              "0 bytes left at byte 42");
    PacketBytes zero;
    // With elements of size 0 any count needs 0 bytes and passes a test of the space left, so the
    // size has to be refused by itself. The count stands at 26 + 2 + 4 = 32.
    zero.name("P").u16(0).u16(0x82).u32(0xFFFFFFFF);
    EXPECT_EQ(reasonOf(cds_test::packet(0, "", 0, "", 1, zero.str())),
              "property P of the dataset is an array of elements of size 0 at byte 32");
}

// Whatever is cut off or changed, the answer is a packet or the reader's
// own error.
TEST(cds_bad_input, every_prefix_and_every_byte_change_fails_cleanly) {
    for (const std::string* sample : {&sampleCds(), &sampleXml()}) {
        // The full length is left out because it reads. The XML sample must end at its closing
        // tag: with a newline after it, the prefix lacking just that newline would still be well
        // formed.
        for (std::size_t n = 0; n < sample->size(); ++n)
            EXPECT_NE(reasonOf(std::string_view(*sample).substr(0, n)), "(read)") << n;
        for (std::size_t at = 0; at < sample->size(); ++at) {
            // Zero, one, the largest signed byte, the sign bit alone and all bits set push counts,
            // sizes and types to their edges.
            for (unsigned v : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xFFu}) {
                std::string b = *sample;
                b[at] = char(v);
                // A changed byte may still give a valid packet, inside a text for instance, so
                // success is accepted too. What fails the test is a crash or an exception of
                // another type.
                try {
                    CdsReader::readBytes(b);
                } catch (const EDataPacketError&) {
                }
            }
        }
    }
}

TEST(cds_bad_input, xml_faults_say_what_and_at_which_line) {
    const struct { std::string xml; const char* reason; } cases[] = {
        {sampleXml().substr(0, 500), "malformed XML (Premature end of document.) at line 1"},
        {"<?xml version=\"1.0\"?>\n<DATAPACKET>\n<METADATA><FIELDS></FIELD></METADATA></DATAPACKET>",
         "malformed XML (Opening and ending tag mismatch.) at line 3"},
        {"<?xml version=\"1.0\" encoding=\"klingon\"?><DATAPACKET/>", "malformed XML (Encoding klingon is unsupported) at line 1"},
        {"<TABLE/>", "the root element is TABLE, not DATAPACKET at line 1"},
        {"<DATAPACKET Version=\"2.0\"/>", "DATAPACKET without METADATA at line 1"},
        {"<DATAPACKET><ROWDATA/><METADATA><FIELDS/></METADATA></DATAPACKET>", "ROWDATA before METADATA at line 1"},
        {"<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET><X/>",
         "malformed XML (Extra content at end of document.) at line 1"},
        {replaced("INCOR1=\"3355443\"", "INCOR1=\"33x\""), "field INCOR1 of row 1 holds '33x', not an integer at line 1"},
        {replaced("INCOR1=\"3355443\"", "INCOR1=\"4294967296\""),
         "field INCOR1 of row 1 holds '4294967296', out of the range of 4 bytes at line 1"},
        {replaced("UTILIZAIMPFIS=\"TRUE\"", "UTILIZAIMPFIS=\"sim\""),
         "field UTILIZAIMPFIS of row 1 holds 'sim', not TRUE or FALSE at line 1"},
        {replaced("INCOR1=\"1\"", "INCOR1=\"1\" NOVO=\"x\""), "row 2 has the attribute NOVO, which names no field at line 1"},
        {replaced("fieldtype=\"i4\"", "fieldtype=\"nested\""),
         "field INCOR1 has the type nested dataset (14), which this reader does not read at line 1"},
        {replaced("fieldtype=\"i4\"", "fieldtype=\"currency\""), "field INCOR1 has the unknown fieldtype 'currency' at line 1"},
        {replaced("WIDTH=\"4\"", "WIDTH=\"four\""), "field CDFILIAL has the WIDTH 'four', not a whole number at line 1"},
        {replaced("<ROW INCOR1=\"1\"", "<ROW RowState=\"8\" INCOR1=\"1\""),
         "row 2 is a change (RowState 8) without field IDTIPOPROX: it needs its original row merged in, "
         "which this reader does not do at line 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reasonOf(c.xml), c.reason);
}

TEST(cds_bad_input, xml_values_of_each_type_are_checked) {
    // Several values have the right shape and fail on their meaning: 20230230 is eight digits but
    // no day of the calendar, and 24:00:00000 has an hour past 23.
    const struct { const char* type; const char* value; const char* what; } cases[] = {
        {"date", "20230230", "not a date YYYYMMDD"},
        {"date", "2023-01-01", "not a date YYYYMMDD"},
        {"time", "24:00:00000", "not a time HH:MM:SSmmm"},
        {"dateTime", "20230101T10:00", "not a date-time YYYYMMDDTHH:MM:SSmmm"},
        {"fixed", "1.2.3", "not a decimal number of at most 64 digits"},
        {"r8", "1,5", "not a number"},
        {"ui1", "-1", "not an unsigned integer"},
        {"bin.hex", "@@@", "not base64"},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"V\" fieldtype=\"") +
                                c.type + "\"/></FIELDS></METADATA>\n<ROWDATA><ROW V=\"" + c.value +
                                "\"/></ROWDATA></DATAPACKET>";
        EXPECT_EQ(reasonOf(xml), std::string("field V of row 1 holds '") + c.value + "', " + c.what + " at line 2");
    }
}

TEST(cds_bad_input, file_errors_name_the_file) {
    try {
        CdsReader::readFile("/nonexistent/PARAMETROSZEL.CDS");
        FAIL();
    } catch (const EDataPacketError& e) {
        // what() carries the path and the system's reason, while reason() leaves the path out, as
        // the folder case below shows.
        EXPECT_STREQ(e.what(), "cannot read the data packet /nonexistent/PARAMETROSZEL.CDS: No such file or directory");
    }
    try {
        // An empty name leaves the path of the cds folder itself, which exists but is not a file.
        CdsReader::readFile(dataPath(""));
        FAIL();
    } catch (const EDataPacketError& e) {
        EXPECT_EQ(e.reason(), "not a regular file (a folder)");
    }
}

// The bound on attributes per element, checked before the XML parser sees
// the document: at the bound a row reads, past it the element is named, in
// 8-bit and UTF-16 documents alike; quotes in comments and CDATA count for
// nothing.
TEST(cds_bad_input, xml_attributes_per_element_are_bounded_before_parsing) {
    auto row = [](std::size_t attributes, const std::string& before = "") {
        std::string xml = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
                          "</FIELDS></METADATA><ROWDATA>" + before + "\n<ROW A=\"1\"";
        for (std::size_t i = 1; i < attributes; ++i)
            xml += " a" + std::to_string(i) + "=\"0\"";
        return xml + "/></ROWDATA></DATAPACKET>";
    };
    // Writes the little-endian byte order mark, then a zero byte after each character, which is
    // right for ASCII alone.
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    const std::string refused = "the element ROW at line 2 has more than 1000 attributes";
    // Taken for attribute quotes, 3000 of them would make 1500 values, well past the bound of
    // 1000.
    const std::string quotes(3000, '"');
    // "parsed" is a mark for the loop below and not a reason the reader gives.
    const struct { const char* name; std::string xml; std::string reason; } cases[] = {
        {"1001", row(1001), refused},
        {"1001 in UTF-16", utf16(row(1001)), refused},
        {"1000 after quotes in a comment", row(1000, "<!--" + quotes + "-->"), "parsed"},
        {"1000 after quotes in CDATA", row(1000, "<![CDATA[" + quotes + "]]>"), "parsed"},
    };
    for (const auto& c : cases) {
        const std::string why = reasonOf(c.xml);
        // A row at the bound reaches the parser, which then finds that its
        // attributes name no field.
        if (c.reason == "parsed")
            EXPECT_EQ(why, "row 1 has the attribute a1, which names no field at line 2") << c.name;
        else
            EXPECT_EQ(why, c.reason) << c.name;
    }
}
