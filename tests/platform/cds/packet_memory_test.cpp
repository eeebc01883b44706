// A packet of short texts costs about its bytes: one arena a column and a
// four-byte end offset a cell, not a heap string per cell.

#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {

// The comanda list: nine short text fields, 100,000 rows.
DataPacket comandaList(std::size_t& textBytes) {
    const struct { const char* name; int width; std::size_t len; } cols[] = {
        {"CDCLIENTE", 21, 6},    {"CDCONSUMIDOR", 21, 8}, {"NMCONSUMIDOR", 50, 20},
        {"CDIDCONSUMID", 21, 8}, {"CDEXCONSUMID", 21, 6}, {"NRCPFRESPCON", 11, 11},
        {"NRRGCONSUMID", 20, 9}, {"DSCOMANDA", 50, 4},    {"CDTIPOCONS", 2, 2},
    };
    std::vector<FieldDef> fields;
    for (const auto& c : cols) {
        FieldDef f;
        f.name = c.name;
        f.type = FieldType::String;
        f.size = 1;
        f.varying = true;
        f.width = c.width;
        fields.push_back(f);
    }
    DataPacketBuilder b(fields);
    textBytes = 0;
    std::string s;
    for (std::size_t r = 0; r < 100000; ++r) {
        b.addRow();
        for (std::size_t i = 0; i < std::size(cols); ++i) {
            const std::size_t len = cols[i].len - (r + i) % 3; // lengths vary a little
            s.assign(len, char('A' + (r + i) % 26));
            b.setBytes(i, s);
            textBytes += len;
        }
    }
    return b.finish();
}

} // namespace

TEST(cds_memory, short_texts_stay_within_three_times_their_bytes) {
    std::size_t textBytes = 0;
    const DataPacket built = comandaList(textBytes);
    EXPECT_LE(built.memoryBytes(), 3 * textBytes) << "texts: " << textBytes;

    const DataPacket read = CdsReader::readBytes(CdsWriter::toBinary(built));
    EXPECT_LE(read.memoryBytes(), 3 * textBytes) << "texts: " << textBytes;
    EXPECT_EQ(read, built);

    const DataPacket copy = read; // shares the storage
    EXPECT_EQ(copy.bytes(99999, 2), read.bytes(99999, 2));
    EXPECT_EQ(copy.bytes(99999, 2).data(), read.bytes(99999, 2).data());
}
