// The parameter file samples, read as they are: the binary one and its XML
// twin give the same packet, with the values the format notes describe.

#include "platform/cds/CdsReader.h"
#include "platform/cds/TClientDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace zel;

namespace {

// Reads two sample files that hold the same parameters, one binary and one XML, and checks them
// against a single table of expected columns and values. expectSample compares a packet with that
// table, and further tests compare the two packets with each other and read the rows through a
// TClientDataSet. The files are looked for under the folder named by ZEL_TEST_DATA or, when that
// is not set, under tests/data relative to the working directory.
std::string sample(const char* name) {
    const char* dir = std::getenv("ZEL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/cds/" + name;
}

struct Expected {
    const char* name;
    FieldType type;
    Value first;
    Value second;
};

// Must follow the column order of the files, because expectSample pairs entry i with field i. The
// last two columns are null in the second row, which is not the same as an empty text.
const Expected kFields[] = {
    {"INCOR1", FieldType::Int, std::int64_t(3355443), std::int64_t(1)},
    {"INCOR2", FieldType::Int, std::int64_t(16777215), std::int64_t(2)},
    {"INCOR3", FieldType::Int, std::int64_t(2907084), std::int64_t(3)},
    {"INCOR4", FieldType::Int, std::int64_t(8421504), std::int64_t(4)},
    {"INCOR5", FieldType::Int, std::int64_t(15658734), std::int64_t(5)},
    {"INCOR6", FieldType::Int, std::int64_t(8388608), std::int64_t(6)},
    {"CDFILIAL", FieldType::String, std::string("0001"), std::string("9999")},
    {"CDCAIXA", FieldType::String, std::string("002"), std::string("999")},
    {"IDESQUEMA", FieldType::String, std::string("001"), std::string("999")},
    {"UTILIZAIMPFIS", FieldType::Boolean, true, false},
    {"IDTIPOPROX", FieldType::String, std::string("7"), Null{}},
    {"NMESTACAO", FieldType::String, std::string("Caixa do sal\xE3o"), Null{}},
};

void expectSample(const DataPacket& p) {
    // The counts come first because the loop indexes fields and rows by the table. A failed ASSERT
    // leaves this helper, not the test that called it.
    ASSERT_EQ(p.fields().size(), std::size(kFields));
    ASSERT_EQ(p.rowCount(), 2u);
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        SCOPED_TRACE(kFields[i].name);
        const FieldDef& f = p.fields()[i];
        EXPECT_EQ(f.name, kFields[i].name);
        EXPECT_EQ(f.type, kFields[i].type);
        EXPECT_EQ(p.value(0, i), kFields[i].first);
        EXPECT_EQ(p.value(1, i), kFields[i].second);
    }
    // Index 6 is CDFILIAL and index 11 is NMESTACAO.
    EXPECT_EQ(p.fields()[6].width, 4);
    EXPECT_EQ(p.fields()[11].width, 30);
    ASSERT_EQ(p.properties().size(), 1u);
    EXPECT_EQ(p.properties()[0].name, "LCID");
    // Low byte first: 0x16 is 22 and 0x04 counts 1024, together 1046. The explicit length keeps
    // the two zero bytes.
    EXPECT_EQ(p.properties()[0].values.at(0), std::string("\x16\x04\0\0", 4)); // 1046
}

} // namespace

TEST(cds_samples, binary_file_reads_as_described) {
    const DataPacket p = CdsReader::readFile(sample("PARAMETROSZEL.CDS"));
    expectSample(p);
    // How the cells are stored: a 4-byte integer, and a text of varying length with a 1-byte
    // length in front.
    EXPECT_EQ(p.fields()[0].size, 4);
    EXPECT_TRUE(p.fields()[6].varying);
    EXPECT_EQ(p.fields()[6].size, 1);
}

TEST(cds_samples, xml_file_reads_as_described) {
    expectSample(CdsReader::readFile(sample("PARAMETROSZEL.xml")));
}

TEST(cds_samples, both_encodings_give_the_same_packet) {
    EXPECT_EQ(CdsReader::readFile(sample("PARAMETROSZEL.CDS")),
              CdsReader::readFile(sample("PARAMETROSZEL.xml")));
}

// What the keypad's set-up does with it: the eleven fields of the first row,
// each through its own conversion.
TEST(cds_samples, parameter_dataset_reads_the_first_row) {
    // A new dataset for each file, so the second pass cannot succeed on rows left over from the
    // first.
    for (const char* file : {"PARAMETROSZEL.CDS", "PARAMETROSZEL.xml"}) {
        SCOPED_TRACE(file);
        TClientDataSet cds("cdsParametrosZel");
        cds.LoadFromFile(sample(file));
        ASSERT_TRUE(cds.Active());
        EXPECT_EQ(cds.RecNo(), 1);
        EXPECT_EQ(cds.FieldByName("INCOR1").AsInteger(), 3355443);
        // Lower case on purpose: the lookup by name ignores case.
        EXPECT_EQ(cds.FieldByName("incor6").AsInteger(), 8388608);
        EXPECT_EQ(cds.FieldByName("CDFILIAL").AsString(), "0001");
        EXPECT_EQ(cds.FieldByName("CDCAIXA").AsString(), "002");
        EXPECT_EQ(cds.FieldByName("IDESQUEMA").AsString(), "001");
        EXPECT_TRUE(cds.FieldByName("UTILIZAIMPFIS").AsBoolean());
        EXPECT_EQ(cds.FieldByName("IDTIPOPROX").AsString(), "7");
        cds.Next();
        EXPECT_FALSE(cds.FieldByName("UTILIZAIMPFIS").AsBoolean());
        // A null text reads as an empty string, so IsNull is what tells the two apart.
        EXPECT_EQ(cds.FieldByName("IDTIPOPROX").AsString(), "");
        EXPECT_TRUE(cds.FieldByName("IDTIPOPROX").IsNull());
    }
}
