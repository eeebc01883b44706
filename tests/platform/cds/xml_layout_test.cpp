// XML packets as the platform writes them: encodings, names, blobs, line
// breaks, rows of a file saved with pending changes.

#include "platform/cds/CdsReader.h"

#include <QString>

#include <gtest/gtest.h>

using namespace zel;

namespace {

// Assembles small XML packets from a declaration, field descriptions and rows, and checks what the
// reader makes of them. Most tests pass through packetOf, which supplies the elements around those
// parts and an empty PARAMS; the row state test writes its document out because it needs a change
// log there. The cases cover text encodings, attribute names, blobs, field attributes and rows
// marked with a state.
std::string packetOf(const std::string& declaration, const std::string& fields, const std::string& rows) {
    return declaration + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

const char kName[] = "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"30\"/>";

} // namespace

// The 8-bit text comes out as Windows-1252 bytes whatever the document's encoding.
TEST(cds_xml, encodings) {
    // The same expected bytes serve for each case in the table: 0xE3 is a with tilde and 0x80 the
    // euro sign in Windows-1252. UTF-8 writes them as C3 A3 and E2 82 AC, and the numeric
    // references are 227 and 8364.
    const std::string accented = "Sal\xE3o \x80";
    const struct { std::string declaration; std::string text; } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "Sal\xE3o \x80"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Sal\xC3\xA3o \xE2\x82\xAC"},
        {"<?xml version=\"1.0\" standalone=\"yes\"?>", "Sal\xC3\xA3o \xE2\x82\xAC"}, // none declared: UTF-8
        {"<?xml version=\"1.0\" standalone=\"yes\"?>", "Sal\xE3o \x80"},   // not UTF-8: the station's code page
        {"", "Sal&#227;o &#8364;"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "Sal\xC3\xA3o \xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        const DataPacket p = CdsReader::readBytes(packetOf(c.declaration, kName, "<ROW NOME=\"" + c.text + "\"/>"));
        EXPECT_EQ(p.value(0, 0), Value(accented));
    }
    // ISO-8859-1 has no euro sign: 0x80 there is a control character.
    const DataPacket latin = CdsReader::readBytes(
        packetOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", kName, "<ROW NOME=\"Sal\xE3o\"/>"));
    EXPECT_EQ(latin.value(0, 0), Value(std::string("Sal\xE3o")));
    // UTF-16 with its byte order mark.
    const QString doc = QString::fromStdString(
        packetOf("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", kName, "<ROW NOME=\"Sal\xC3\xA3o\"/>"));
    // The mark FF FE announces little-endian units. utf16() gives them in the machine's own byte
    // order, so the two agree on a little-endian machine. The size counts 16-bit units, hence the
    // factor 2.
    std::string utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(doc.utf16()), std::size_t(doc.size()) * 2);
    EXPECT_EQ(CdsReader::readBytes(utf16).value(0, 0), Value(std::string("Sal\xE3o")));
}

TEST(cds_xml, names_blobs_and_line_breaks) {
    const DataPacket p = CdsReader::readBytes(packetOf(
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n",
        "<FIELD fieldname=\"Species No\" attrname=\"Species_No\" fieldtype=\"r8\"/>"
        "<FIELD attrname=\"Notes\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"50\"/>"
        "<FIELD attrname=\"Graphic\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
        "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"8\"/>",
        "<ROW Species_No=\"90020\" Notes=\"first line\r\nsecond\tline&#13;&#10;x\" Graphic=\"AAEC\n/w==\" "
        "W=\"&#x4E2D;&#x1F600;\"/>"));
    EXPECT_EQ(p.fields()[0].name, "Species No");
    // The lookup uses the name from fieldname, without regard to case, while the row itself
    // carries the value under attrname.
    EXPECT_EQ(p.indexOf("species no"), 0);
    EXPECT_EQ(p.value(0, 0), Value(90020.0));
    EXPECT_EQ(p.fields()[1].subtype, "Text");
    // A text blob is stored as plain text. Its literal line break and tab survive, although a
    // standard XML parser would turn them into spaces, and the references &#13;&#10; give the same
    // two bytes.
    EXPECT_EQ(p.value(0, 1), Value(std::string("first line\r\nsecond\tline\r\nx")));
    // Other blobs are base64, and the line break inside is skipped: AAEC gives 00 01 02 and /w==
    // gives FF.
    EXPECT_EQ(p.bytes(0, 2), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(p.value(0, 3), Value(std::u16string(u"\u4E2D\U0001F600")));
}

TEST(cds_xml, field_attributes) {
    const DataPacket p = CdsReader::readBytes(packetOf(
        "",
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"V\" fieldtype=\"r8\" SUBTYPE=\"Money\" required=\"true\" ORIGIN=\"T.V\"/>"
        "<FIELD attrname=\"P\" fieldtype=\"fixedFMT\" WIDTH=\"20\" DECIMALS=\"3\"/>",
        "<ROW ID=\"1\" V=\"10.5\" P=\"-1.5\"/>"));
    EXPECT_EQ(p.fields()[0].attributes, kFieldReadOnly);
    EXPECT_EQ(p.fields()[0].subtype, "Autoinc");
    EXPECT_EQ(p.fields()[1].attributes, kFieldRequired);
    // ORIGIN is kept as a property of the field. The subtype and the required flag have members of
    // their own and are not repeated there, so the count is 1.
    ASSERT_EQ(p.fields()[1].properties.size(), 1u);
    EXPECT_EQ(p.fields()[1].properties[0].name, "ORIGIN");
    EXPECT_EQ(p.fields()[1].properties[0].values[0], "T.V");
    EXPECT_EQ(p.fields()[2].type, FieldType::Bcd);
    // The value is padded to the field's three decimals, so -1.5 becomes -1.500, with the width 20
    // beside it.
    EXPECT_EQ(p.value(0, 2), Value(Bcd{"-1.500", 20, 3}));
}

// XML rows of a file saved with pending changes follow RowState as binary
// records follow their status.
TEST(cds_xml, row_states_select_the_current_rows) {
    const DataPacket p = CdsReader::readBytes(
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
        "<PARAMS CHANGE_LOG=\"1 0 4\"/></METADATA><ROWDATA>"
        "<ROW N=\"1\"/><ROW RowState=\"1\" N=\"2\"/><ROW RowState=\"8\" N=\"20\"/>"
        "<ROW RowState=\"2\" N=\"3\"/><ROW RowState=\"4\" N=\"4\"/></ROWDATA></DATAPACKET>");
    // Five rows go in and three come out. N = 20 with state 8 and N = 4 with state 4 remain next
    // to each other, so N = 3 with state 2, which stood between them, has been dropped.
    ASSERT_EQ(p.rowCount(), 3u);
    EXPECT_EQ(p.value(1, 0), Value(std::int64_t(20)));
    EXPECT_EQ(p.value(2, 0), Value(std::int64_t(4)));
    EXPECT_EQ(p.properties().at(0).values.size(), 3u); // CHANGE_LOG as int32 triples
}

