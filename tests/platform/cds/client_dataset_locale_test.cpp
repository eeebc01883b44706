// Conversions that follow the station's locale, run under pt_BR.

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/TClientDataSet.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {

// Loads a single value into a one-row dataset and reads it back through the field's own
// conversion, so the expected texts show a decimal comma and day/month/year order. No locale is
// set here, so the expectations hold only when the process already runs under pt_BR.
std::unique_ptr<TClientDataSet> holding(FieldType t, std::uint16_t size, Value v) {
    FieldDef f;
    f.name = "V";
    f.type = t;
    f.size = size;
    f.varying = t == FieldType::String;
    DataPacketBuilder b({f});
    b.addRow();
    b.set(0, v);
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetData(b.finish());
    return cds;
}

} // namespace

TEST(cds_dataset_pt_br, floats_use_the_station_separator) {
    EXPECT_EQ(holding(FieldType::Float, 8, 2.5)->Fields()[0]->AsString(), "2,5");
    EXPECT_EQ(holding(FieldType::Float, 8, 1.5e-7)->Fields()[0]->AsString(), "1,5E-7");
    EXPECT_EQ(holding(FieldType::String, 1, std::string("2,5"))->Fields()[0]->AsFloat(), 2.5);
    // Group separators are not a number.
    EXPECT_THROW(holding(FieldType::String, 1, std::string("1.234,5"))->Fields()[0]->AsFloat(), EConvertError);
}

TEST(cds_dataset_pt_br, dates_use_the_station_format) {
    std::int64_t d = 0;
    ASSERT_TRUE(dayNumberFromCivil(2024, 2, 29, d));
    EXPECT_EQ(holding(FieldType::Date, 4, Date{std::int32_t(d)})->Fields()[0]->AsString(), "29/02/2024");
    // The 3723000 ms after midnight are 3600000 (1 h) + 120000 (2 min) + 3000 (3 s), hence
    // 01:02:03.
    EXPECT_EQ(holding(FieldType::DateTime, 8, DateTime{double(d) * 86400000.0 + 3723000})->Fields()[0]->AsString(),
              "29/02/2024 01:02:03");
}
