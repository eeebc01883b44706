// The client dataset: loading, moving through the rows, persistent fields,
// and each field's own conversions.

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/CdsWriter.h"
#include "platform/cds/OleVariant.h"
#include "platform/cds/TClientDataSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <variant>

using namespace zel;

namespace {

// Wraps single values in one-row packets and reads them back through the first field, walks a
// four-row packet with the cursor, and matches declared fields against packets and files. Packets
// come from DataPacketBuilder, where a row is added before its cells are set and finish() hands
// over the result. SetData or LoadFromFile then opens the dataset, and values are read from it
// after that. Expected failures run through errorOf, which turns an exception into text that can
// be compared. The expected float texts use a decimal point, so they need a locale that does too.
FieldDef def(const char* name, FieldType t, std::uint16_t size, int width = 0, int decimals = 0) {
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    f.varying = t == FieldType::String || t == FieldType::WideString || t == FieldType::Bytes;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// One column of each kind; every row after the first is a case of its own.
DataPacket conversions() {
    DataPacketBuilder b({def("I", FieldType::Int, 4), def("U", FieldType::UInt, 8), def("B", FieldType::Boolean, 2),
                         def("F", FieldType::Float, 8), def("D", FieldType::Bcd, 34, 10, 2),
                         def("S", FieldType::String, 1, 20), def("W", FieldType::WideString, 1, 10),
                         def("DT", FieldType::Date, 4), def("TM", FieldType::Time, 4),
                         def("TS", FieldType::DateTime, 8), def("X", FieldType::Bytes, 4)});
    b.addRow(); // row 1: all null
    // Fills one cell of a new row and leaves the other ten null: row 2 holds -42 in I, row 3 the
    // largest unsigned value in U, row 4 true in B. The cursor test counts on these four rows in
    // this order.
    auto row = [&](std::size_t col, Value v) {
        b.addRow();
        b.set(col, v);
    };
    row(0, std::int64_t(-42));
    row(1, std::numeric_limits<std::uint64_t>::max());
    row(2, true);
    return b.finish();
}

struct Fixture {
    TClientDataSet cds{"cdsTeste"};
    explicit Fixture(const DataPacket& p) { cds.SetData(p); }
};

// A one-row dataset of one field holding v.
std::unique_ptr<TClientDataSet> holding(FieldDef f, Value v) {
    DataPacketBuilder b({std::move(f)});
    b.addRow();
    b.set(0, v);
    auto cds = std::make_unique<TClientDataSet>("cdsTeste");
    cds->SetData(b.finish());
    return cds;
}

// Returns the message of the E that f throws. The handler for E stands first, so another standard
// exception reaches the second one and comes back with a prefix, and a run without an exception
// gives "(no error)". Either way the comparison in the caller fails with a readable text instead
// of ending the test.
template <class E> std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "(no error)";
}

// The result of the conversion is not checked, so a date that does not exist would give whatever
// is left in n, which starts at 0. The narrowing loses nothing for the years used: even 9999-12-31
// is day 3652059.
std::int32_t day(int y, int m, int d) {
    std::int64_t n = 0;
    dayNumberFromCivil(y, m, d, n);
    return std::int32_t(n);
}

// The names matter as well as the types, since the expected error messages quote them. kInt and
// kText share INCOR1, and kFloat and kBcd share VALOR.
const FieldDef kInt = def("INCOR1", FieldType::Int, 4);
const FieldDef kFloat = def("VALOR", FieldType::Float, 8);
const FieldDef kBcd = def("VALOR", FieldType::Bcd, 34, 10, 2);
const FieldDef kText = def("INCOR1", FieldType::String, 1, 20);
const FieldDef kFlag = def("UTILIZAIMPFIS", FieldType::Boolean, 2);

} // namespace

TEST(cds_dataset, as_string) {
    // Floats keep 15 significant digits: 123456789012345678 becomes 1.23456789012346E17. A decimal
    // drops its trailing zeros, so 12.50 reads 12.5. In the wide text U+4E2D has no Windows-1252
    // byte and turns into a question mark. The time is 785 minutes, or 47100000 ms, plus 7000 ms,
    // which is 13:05:07. Null gives an empty text whatever the field's type in these cases.
    const struct { FieldDef f; Value v; const char* text; } cases[] = {
        {kInt, std::int64_t(-42), "-42"},
        {def("U", FieldType::UInt, 8), std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {kFlag, true, "True"},
        {kFlag, false, "False"},
        {kFloat, 2.5, "2.5"},
        {kFloat, 1e20, "1E20"},
        {kFloat, 0.00001, "0.00001"},
        {kFloat, 1.5e-7, "1.5E-7"},
        {kFloat, 1.0 / 3, "0.333333333333333"},
        {kFloat, 123456789012345678.0, "1.23456789012346E17"},
        {kFloat, 100.0, "100"},
        {kFloat, -0.5, "-0.5"},
        {kBcd, Bcd{"12.50", 0, 0}, "12.5"},
        {kBcd, Bcd{"-3", 0, 0}, "-3"},
        {kText, std::string("Caixa do sal\xE3o"), "Caixa do sal\xE3o"},
        {def("W", FieldType::WideString, 1, 10), std::u16string(u"a\u00E3\u4E2D"), "a\xE3?"},
        {def("TM", FieldType::Time, 4), Time{(13 * 60 + 5) * 60000 + 7000}, "13:05:07"},
        {kText, Null{}, ""},
        {kInt, Null{}, ""},
    };
    for (const auto& c : cases) {
        // Names the value in a failure message, because the cases share one assertion.
        SCOPED_TRACE(testing::PrintToString(c.v));
        EXPECT_EQ(holding(c.f, c.v)->Fields()[0]->AsString(), c.text);
    }
}

TEST(cds_dataset, as_integer) {
    // Texts may carry a sign or leading zeros. With halves going to the even neighbour, 12.50
    // gives 12 but 13.50 gives 14, while -13.51 lies past the half and gives -14. Null reads as 0,
    // unlike an empty text, which is an error.
    const struct { FieldDef f; Value v; std::int64_t n; } cases[] = {
        {kInt, std::int64_t(3355443), 3355443},
        {kText, std::string("123"), 123},
        {kText, std::string("-8"), -8},
        {kText, std::string("+5"), 5},
        {kText, std::string("007"), 7},
        // The platform's Round: halves to even.
        {kFloat, 2.5, 2}, {kFloat, 3.5, 4}, {kFloat, -2.5, -2}, {kFloat, 2.6, 3}, {kFloat, -2.4, -2},
        {kBcd, Bcd{"12.50", 0, 0}, 12}, {kBcd, Bcd{"13.50", 0, 0}, 14}, {kBcd, Bcd{"-13.51", 0, 0}, -14},
        {kInt, Null{}, 0},
        {kText, Null{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.v));
        EXPECT_EQ(holding(c.f, c.v)->Fields()[0]->AsInteger(), c.n);
    }
}

TEST(cds_dataset, as_boolean) {
    // Text counts as a boolean both as a single letter and as a whole word. Null is false for the
    // flag and for the text field alike.
    const struct { FieldDef f; Value v; bool b; } cases[] = {
        {kFlag, true, true},           {kFlag, Null{}, false},
        {kText, std::string("T"), true}, {kText, std::string("true"), true},
        {kText, std::string("Y"), true}, {kText, std::string("yes"), true},
        {kText, std::string("F"), false}, {kText, std::string("n"), false},
        {kText, Null{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.v));
        EXPECT_EQ(holding(c.f, c.v)->Fields()[0]->AsBoolean(), c.b);
    }
}

TEST(cds_dataset, as_float) {
    EXPECT_EQ(holding(kInt, std::int64_t(7))->Fields()[0]->AsFloat(), 7.0);
    EXPECT_EQ(holding(kBcd, Bcd{"12.25", 0, 0})->Fields()[0]->AsFloat(), 12.25);
    EXPECT_EQ(holding(kText, std::string("1.5"))->Fields()[0]->AsFloat(), 1.5);
    // Dates as the platform's day count from 1899-12-30.
    EXPECT_EQ(holding(def("DT", FieldType::Date, 4), Date{day(2024, 2, 29)})->Fields()[0]->AsFloat(), 45351.0);
    // Noon on 1899-12-30 itself: the day count is 0 and half a day remains, so the result is 0.5.
    // A DateTime is given in milliseconds, hence the factor 86400000.
    EXPECT_EQ(holding(def("TS", FieldType::DateTime, 8), DateTime{(day(1899, 12, 30) + 0.5) * 86400000.0})
                  ->Fields()[0]->AsFloat(), 0.5);
}

TEST(cds_dataset, content_that_does_not_convert_names_the_field_and_the_value) {
    // The member "as" picks the conversion: 0 for integer, 1 for boolean, 2 for float. The whole
    // text has to be a number, so a blank on either side is refused. The twenty nines, 1e20 and
    // the largest unsigned value all exceed the signed 64-bit limit of 9223372036854775807. The
    // message quotes the value as AsString would show it, which is why the float appears as 1E20.
    const struct { FieldDef f; Value v; int as; const char* message; } cases[] = {
        {kText, std::string("abc"), 0, "'abc' is not a valid integer value for field 'INCOR1'"},
        {kText, std::string(" 12"), 0, "' 12' is not a valid integer value for field 'INCOR1'"},
        {kText, std::string("12 "), 0, "'12 ' is not a valid integer value for field 'INCOR1'"},
        {kText, std::string("1.5"), 0, "'1.5' is not a valid integer value for field 'INCOR1'"},
        {kText, std::string(""), 0, "'' is not a valid integer value for field 'INCOR1'"},
        {kText, std::string("99999999999999999999"), 0,
         "'99999999999999999999' is not a valid integer value for field 'INCOR1'"},
        {kFloat, 1e20, 0, "'1E20' is not a valid integer value for field 'VALOR'"},
        {def("U", FieldType::UInt, 8), std::numeric_limits<std::uint64_t>::max(), 0,
         "'18446744073709551615' is not a valid integer value for field 'U'"},
        {kText, std::string("sim"), 1, "'sim' is not a valid boolean value for field 'INCOR1'"},
        {kText, std::string(""), 1, "'' is not a valid boolean value for field 'INCOR1'"},
        {kText, std::string("1,5x"), 2, "'1,5x' is not a valid floating point value for field 'INCOR1'"},
    };
    for (const auto& c : cases) {
        // The dataset is kept in a variable because f refers to a field it owns; a temporary would
        // be gone before the conversion runs.
        auto cds = holding(c.f, c.v);
        const TField& f = *cds->Fields()[0];
        EXPECT_EQ(errorOf<EConvertError>([&] {
                      // The three conversions return different types, so the casts to void give
                      // the conditional one common type and drop the result.
                      c.as == 0 ? void(f.AsInteger()) : c.as == 1 ? void(f.AsBoolean()) : void(f.AsFloat());
                  }),
                  c.message);
    }
}

// Here the field's type decides, not its content: 1 would make a plausible boolean and true a
// plausible integer, yet both are refused. The error is an EDatabaseError, where content that
// fails to convert gives an EConvertError.
TEST(cds_dataset, conversions_a_field_class_lacks_are_access_errors) {
    EXPECT_EQ(errorOf<EDatabaseError>([] { holding(kFlag, true)->Fields()[0]->AsInteger(); }),
              "Cannot access field 'UTILIZAIMPFIS' as type Integer");
    EXPECT_EQ(errorOf<EDatabaseError>([] { holding(kInt, std::int64_t(1))->Fields()[0]->AsBoolean(); }),
              "Cannot access field 'INCOR1' as type Boolean");
    EXPECT_EQ(errorOf<EDatabaseError>([] { holding(def("DT", FieldType::Date, 4), Date{1})->Fields()[0]->AsInteger(); }),
              "Cannot access field 'DT' as type Integer");
}

TEST(cds_dataset, moves_through_the_rows) {
    Fixture t(conversions());
    TClientDataSet& cds = t.cds;
    EXPECT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_TRUE(cds.Bof());
    EXPECT_FALSE(cds.Eof());
    EXPECT_TRUE(cds.FieldByName("I").IsNull());
    cds.Next();
    EXPECT_FALSE(cds.Bof());
    // Names match without regard to case: the column is called I.
    EXPECT_EQ(cds.FieldByName("i").AsInteger(), -42);
    cds.Next();
    cds.Next();
    EXPECT_EQ(cds.RecNo(), 4);
    // Standing on the last row is not yet Eof; it takes one more Next, which finds no row to go
    // to.
    EXPECT_FALSE(cds.Eof());
    cds.Next(); // past the last row: Eof, still on it
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 4);
    EXPECT_TRUE(cds.FieldByName("B").AsBoolean());
    cds.SetRecNo(2);
    EXPECT_EQ(cds.FieldByName("I").AsString(), "-42");
    // The first Prior goes from row 2 to row 1. The second finds nothing before it, sets Bof and
    // stays on row 1.
    cds.Prior();
    cds.Prior();
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(cds.RecNo(), 1);
    cds.First();
    // currentRow counts from 0, while RecNo and SetRecNo count from 1.
    EXPECT_EQ(cds.currentRow(), 0);
    EXPECT_EQ(errorOf<EDatabaseError>([&] { cds.SetRecNo(5); }),
              "Record 5 not found: the dataset has 4 records");
    EXPECT_EQ(errorOf<EDatabaseError>([&] { cds.FieldByName("NADA"); }), "Field 'NADA' not found");
    // FindField answers a missing name with a null pointer, where FieldByName throws.
    EXPECT_EQ(cds.FindField("nada"), nullptr);
    cds.Close();
    EXPECT_FALSE(cds.Active());
    // These fields were made from the packet, so they go when the dataset closes. Declared fields
    // behave otherwise, as persistent_fields_bind_by_name shows.
    EXPECT_TRUE(cds.Fields().empty());
}

// Without rows Bof and Eof are both true and RecNo is 0, below the first valid number. The fields
// still exist and read as null, so code may ask for a value without first checking for a row.
TEST(cds_dataset, an_empty_dataset_stands_on_no_row) {
    TClientDataSet cds("cdsVazio");
    cds.SetData(DataPacketBuilder({kInt}).finish());
    EXPECT_TRUE(cds.Active());
    EXPECT_TRUE(cds.Eof());
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(cds.RecNo(), 0);
    EXPECT_EQ(cds.FieldByName("INCOR1").AsInteger(), 0);
    EXPECT_TRUE(cds.FieldByName("INCOR1").IsNull());
}

// The comanda list: nine declared fields bind by name, in any order and
// case, and further columns are ignored.
TEST(cds_dataset, persistent_fields_bind_by_name) {
    TClientDataSet cds("cdsConsComan");
    // An empty label makes DisplayLabel fall back to the field's name, as CDCLIENTE shows below.
    // The label "C\xF3" "digo" is split in two because the d that follows is a hexadecimal digit
    // and would otherwise join the escape.
    const struct { const char* name; int size; const char* label; int width; bool visible; } decl[] = {
        {"CDCLIENTE", 21, "", 21, false},         {"CDCONSUMIDOR", 21, "C\xF3" "digo", 21, true},
        {"NMCONSUMIDOR", 50, "Nome", 25, true},   {"CDIDCONSUMID", 21, "Crach\xE1", 21, true},
        {"CDEXCONSUMID", 21, "", 21, false},      {"NRCPFRESPCON", 11, "CPF", 11, true},
        {"NRRGCONSUMID", 20, "Identidade", 20, true}, {"DSCOMANDA", 50, "Nr. Comanda", 50, true},
        {"CDTIPOCONS", 2, "Tipo", 2, true},
    };
    for (const auto& d : decl)
        cds.AddPersistentField({d.name, FieldType::String, d.size, d.label, d.width, d.visible});
    // A declared field can be found before data is loaded, but reading its value fails, and the
    // message starts with the dataset's name.
    EXPECT_EQ(errorOf<EDatabaseError>([&] { cds.FieldByName("DSCOMANDA").AsString(); }),
              "cdsConsComan: Cannot perform this operation on a closed dataset");

    std::vector<FieldDef> cols;
    // Ten columns in an order unlike the declaration: one is in lower case and EXTRA has no
    // declared field. CDCLIENTE stands last so that removing the final column later takes away a
    // declared one.
    for (const char* n : {"dscomanda", "CDTIPOCONS", "NRRGCONSUMID", "EXTRA", "NRCPFRESPCON", "CDEXCONSUMID",
                          "CDIDCONSUMID", "NMCONSUMIDOR", "CDCONSUMIDOR", "CDCLIENTE"})
        cols.push_back(def(n, FieldType::String, 1, 50));
    DataPacketBuilder b(cols);
    b.addRow();
    // Each cell holds its column's name as the packet spells it, so the text shows which column a
    // field was bound to: DSCOMANDA reads "dscomanda-1".
    for (std::size_t i = 0; i < cols.size(); ++i)
        b.set(i, cols[i].name + "-1");
    cds.SetData(OleVariant(b.finish()));

    ASSERT_EQ(cds.Fields().size(), 9u);
    EXPECT_EQ(cds.Fields()[0]->DisplayLabel(), "CDCLIENTE");
    EXPECT_FALSE(cds.Fields()[0]->Visible());
    EXPECT_EQ(cds.Fields()[1]->DisplayLabel(), "C\xF3" "digo");
    EXPECT_EQ(cds.Fields()[2]->DisplayWidth(), 25);
    EXPECT_EQ(cds.FieldByName("DSCOMANDA").AsString(), "dscomanda-1");
    EXPECT_EQ(cds.Fields()[0]->AsString(), "CDCLIENTE-1");
    EXPECT_EQ(cds.FindField("EXTRA"), nullptr);

    // A packet without one of them: the field-not-found error, dataset closed.
    cols.pop_back();
    EXPECT_EQ(errorOf<EDatabaseError>([&] { cds.SetData(DataPacketBuilder(cols).finish()); }),
              "Field 'CDCLIENTE' not found");
    // The dataset was open with the earlier packet, and the failed load leaves it closed rather
    // than still showing the old rows.
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.Fields().size(), 9u); // persistent fields stay declared
}

TEST(cds_dataset, loads_files_and_refuses_what_holds_no_packet) {
    const auto path = std::filesystem::temp_directory_path() / "cds_dataset_test.xml";
    DataPacketBuilder b({kInt});
    b.addRow();
    b.setInt(0, 5);
    CdsWriter::writeFile(path.string(), b.finish(), PacketEncoding::Xml);
    TClientDataSet cds("cdsParametrosZel");
    cds.LoadFromFile(path.string());
    EXPECT_EQ(cds.FieldByName("INCOR1").AsInteger(), 5);
    // With the file gone, the same path serves for the failing load below.
    std::filesystem::remove(path);

    EXPECT_EQ(errorOf<EDataPacketError>([&] { cds.LoadFromFile(path.string()); }),
              "cannot read the data packet " + path.string() + ": No such file or directory");
    // As with SetData, a failed load closes a dataset that was open before it.
    EXPECT_FALSE(cds.Active());
    // A variant that holds a text instead of a packet is refused, and the text is quoted, so a
    // message passed in place of the data stays visible to the caller.
    EXPECT_EQ(errorOf<EConvertError>([&] { cds.SetData(OleVariant("ORA-12541: TNS:no listener")); }),
              "Invalid data packet: the variant holds the text \"ORA-12541: TNS:no listener\"");
}
