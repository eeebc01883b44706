// zelparam, run as the administrator runs it.

#include "platform/cds/CdsCalendar.h"
#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"
#include "platform/cds/TClientDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace zel;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int rc = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path);

// Run with the arguments' bytes as they are (no text conversion on the way),
// its output and errors caught in files.
Outcome zelparam(const std::vector<std::string>& args) {
    const fs::path out = fs::temp_directory_path() / ("zelparam_out_" + std::to_string(::getpid()));
    const fs::path err = fs::temp_directory_path() / ("zelparam_err_" + std::to_string(::getpid()));
    std::vector<std::string> argv = {ZELPARAM_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> ptrs;
    for (auto& a : argv)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome o;
    const int spawned = posix_spawn(&pid, ZELPARAM_BIN, &actions, nullptr, ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << ZELPARAM_BIN;
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        o.rc = WEXITSTATUS(status);
    o.out = slurp(out);
    o.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return o;
}

std::string sample(const char* name) {
    const char* dir = std::getenv("ZEL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/cds/" + name;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Zelparam : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zelparam_test_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

const char kSampleJson[] =
    R"({"fields":[{"name":"INCOR1","type":"i4"},{"name":"INCOR2","type":"i4"},{"name":"INCOR3","type":"i4"},)"
    R"({"name":"INCOR4","type":"i4"},{"name":"INCOR5","type":"i4"},{"name":"INCOR6","type":"i4"},)"
    R"({"name":"CDFILIAL","type":"string"},{"name":"CDCAIXA","type":"string"},{"name":"IDESQUEMA","type":"string"},)"
    R"({"name":"UTILIZAIMPFIS","type":"boolean"},{"name":"IDTIPOPROX","type":"string"},)"
    R"({"name":"NMESTACAO","type":"string"}],"rows":[[3355443,16777215,2907084,8421504,15658734,8388608,)"
    R"("0001","002","001",true,"7","Caixa do sal\u00e3o"],[1,2,3,4,5,6,"9999","999","999",false,null,null]]})"
    "\n";

} // namespace

TEST_F(Zelparam, show_json_of_both_samples) {
    std::string expected = kSampleJson;
    expected.replace(expected.find("\\u00e3"), 6, "\xC3\xA3"); // UTF-8, not escaped
    for (const char* f : {"PARAMETROSZEL.CDS", "PARAMETROSZEL.xml"}) {
        const Outcome r = zelparam({"show", "--json", sample(f)});
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(Zelparam, show_table) {
    const Outcome r = zelparam({"show", sample("PARAMETROSZEL.CDS")});
    EXPECT_EQ(r.rc, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header, rule, first, second, count;
    std::getline(lines, header);
    std::getline(lines, rule);
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, count);
    EXPECT_EQ(header.substr(0, 28), "INCOR1  | INCOR2   | INCOR3 ");
    EXPECT_EQ(rule.substr(0, 10), "--------+-");
    EXPECT_NE(first.find("| 0001     | 002 "), std::string::npos) << first;
    EXPECT_NE(first.find("| true "), std::string::npos) << first;
    EXPECT_NE(first.find("Caixa do sal\xC3\xA3o"), std::string::npos) << first;
    EXPECT_NE(second.find("| (null)     | (null)"), std::string::npos) << second;
    EXPECT_EQ(count, "(2 rows)");
}

TEST_F(Zelparam, show_json_value_forms) {
    auto f = [](const char* n, FieldType t, std::uint16_t size, const char* subtype = "") {
        FieldDef d;
        d.name = n;
        d.type = t;
        d.size = size;
        d.varying = t == FieldType::String || t == FieldType::WideString || t == FieldType::Bytes;
        d.subtype = subtype;
        return d;
    };
    DataPacketBuilder b({f("D", FieldType::Date, 4), f("T", FieldType::Time, 4), f("DT", FieldType::DateTime, 8),
                         f("B", FieldType::Bytes, 4, "Graphics"), f("N", FieldType::Bcd, 34),
                         f("R", FieldType::Float, 8), f("U", FieldType::UInt, 8), f("W", FieldType::WideString, 1),
                         f("S", FieldType::String, 1), f("I2", FieldType::Int, 2)});
    std::int64_t day = 0;
    ASSERT_TRUE(dayNumberFromCivil(2024, 2, 29, day));
    b.addRow();
    b.set(0, Date{std::int32_t(day)});
    b.set(1, Time{10 * 3600000 + 1});
    b.set(2, DateTime{double(day) * 86400000.0 + 45296789});
    b.set(3, std::string("\x01\xAB\xFF"));
    b.set(4, Bcd{"-12.50", 0, 0});
    b.set(5, 0.1);
    b.set(6, std::uint64_t(18446744073709551615u));
    b.set(7, std::u16string(u"\u4E2D\"x"));
    b.set(8, std::string("a\"b\\c\n\x01\x80"));
    b.addRow();
    const std::string path = file("tipos.cds");
    CdsWriter::writeFile(path, b.finish());
    const Outcome r = zelparam({"show", "--json", path});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find(R"({"name":"DT","type":"dateTime"},{"name":"B","type":"bin.hex"},{"name":"N","type":"fixed"})"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"({"name":"W","type":"string.uni"})"), std::string::npos);
    EXPECT_NE(r.out.find(R"({"name":"U","type":"ui8"},)"), std::string::npos);
    EXPECT_NE(r.out.find(R"("rows":[["2024-02-29","10:00:00.001","2024-02-29T12:34:56.789","01abff","-12.5",0.1,)"
                         R"(18446744073709551615,"中\"x","a\"b\\c\n\u0001€",null],)"
                         R"([null,null,null,null,null,null,null,null,null,null]]})"),
              std::string::npos)
        << r.out;
}

TEST_F(Zelparam, write_takes_the_keypad_defaults) {
    const std::string path = file("PARAMETROSZEL.CDS");
    const Outcome r = zelparam({"write", path});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "");
    TClientDataSet cds("cdsParametrosZel");
    cds.LoadFromFile(path);
    EXPECT_EQ(cds.Fields().size(), 11u);
    const std::pair<const char*, std::int64_t> colours[] = {{"INCOR1", 12960962}, {"INCOR2", 14737632},
                                                            {"INCOR3", 8683643},  {"INCOR4", 8421504},
                                                            {"INCOR5", 15658734}, {"INCOR6", 8388608}};
    for (const auto& [name, value] : colours)
        EXPECT_EQ(cds.FieldByName(name).AsInteger(), value) << name;
    EXPECT_EQ(cds.FieldByName("IDESQUEMA").AsString(), "002");
    EXPECT_FALSE(cds.FieldByName("UTILIZAIMPFIS").AsBoolean());
    for (const char* name : {"CDFILIAL", "CDCAIXA", "IDTIPOPROX"}) {
        EXPECT_EQ(cds.FieldByName(name).AsString(), "") << name;
        EXPECT_FALSE(cds.FieldByName(name).IsNull()) << name;
    }
    EXPECT_EQ(cds.Data().fields()[0].type, FieldType::Int);
    EXPECT_EQ(cds.Data().fields()[0].size, 4);
    EXPECT_EQ(cds.Data().fields()[9].type, FieldType::Boolean);
    EXPECT_EQ(cds.Data().fields()[6].type, FieldType::String);
    EXPECT_EQ(CdsReader::encodingOf(slurp(path)), PacketEncoding::Binary);
}

TEST_F(Zelparam, write_given_fields_in_either_encoding) {
    for (const bool xml : {false, true}) {
        const std::string path = file(xml ? "p.xml" : "p.cds");
        std::vector<std::string> args = {"write", path, "cdfilial=0001", "INCOR1=0x00C5C4C2", "INCOR6=-1",
                                         "UTILIZAIMPFIS=true", "IDTIPOPROX=7", "CDCAIXA=Sal\xC3\xA3o 12"};
        if (xml)
            args.insert(args.begin() + 1, "--xml");
        const Outcome r = zelparam(args);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(CdsReader::encodingOf(slurp(path)), xml ? PacketEncoding::Xml : PacketEncoding::Binary);
        TClientDataSet cds;
        cds.LoadFromFile(path);
        EXPECT_EQ(cds.FieldByName("CDFILIAL").AsString(), "0001");
        EXPECT_EQ(cds.FieldByName("INCOR1").AsInteger(), 0xC5C4C2);
        EXPECT_EQ(cds.FieldByName("INCOR6").AsInteger(), -1);
        EXPECT_EQ(cds.FieldByName("INCOR2").AsInteger(), 14737632);
        EXPECT_TRUE(cds.FieldByName("UTILIZAIMPFIS").AsBoolean());
        EXPECT_EQ(cds.FieldByName("IDTIPOPROX").AsString(), "7");
        EXPECT_EQ(cds.FieldByName("CDCAIXA").AsString(), "Sal\xE3o 12"); // Windows-1252 inside
    }
}

TEST_F(Zelparam, bad_fields_and_values_write_nothing) {
    const std::string path = file("PARAMETROSZEL.CDS");
    const struct { std::vector<std::string> args; const char* message; } cases[] = {
        {{"NOME=x"}, "zelparam: unknown field 'NOME' (the fields are INCOR1, INCOR2, INCOR3, INCOR4, INCOR5, "
                     "INCOR6, CDFILIAL, CDCAIXA, IDESQUEMA, UTILIZAIMPFIS, IDTIPOPROX)\n"},
        {{"INCOR1=azul"}, "zelparam: INCOR1: 'azul' is not a whole number of 32 bits (decimal, or hexadecimal after 0x)\n"},
        {{"INCOR1=4294967296"}, "zelparam: INCOR1: '4294967296' is not a whole number of 32 bits (decimal, or hexadecimal after 0x)\n"},
        {{"INCOR1= 5"}, "zelparam: INCOR1: ' 5' is not a whole number of 32 bits (decimal, or hexadecimal after 0x)\n"},
        {{"UTILIZAIMPFIS=talvez"}, "zelparam: UTILIZAIMPFIS: 'talvez' is not a flag (true or false)\n"},
        {{"CDFILIAL=1", "CDFILIAL=2"}, "zelparam: CDFILIAL is given twice\n"},
        {{"CDFILIAL"}, "zelparam: 'CDFILIAL' is not FIELD=VALUE\n"},
        {{"CDCAIXA=\xE4\xB8\xAD"}, "zelparam: CDCAIXA: '\xE4\xB8\xAD' holds a character that Windows-1252 cannot hold\n"},
        // The terminal gets UTF-8 only: the stray byte is shown as Windows-1252.
        {{"CDCAIXA=\xFF"}, "zelparam: CDCAIXA: '\xC3\xBF' is not valid UTF-8\n"},
        {{"CDCAIXA=" + std::string(256, 'x')}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"write", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = zelparam(args);
        EXPECT_EQ(r.rc, 1) << c.args[0];
        if (c.message)
            EXPECT_EQ(r.err, c.message);
        else
            EXPECT_NE(r.err.find("is longer than 255 characters"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path)) << c.args[0];
    }
    // Nor does it touch a file that is there.
    ASSERT_EQ(zelparam({"write", path, "CDFILIAL=0001"}).rc, 0);
    const std::string before = slurp(path);
    EXPECT_EQ(zelparam({"write", path, "CDFILIAL=0002", "INCOR9=1"}).rc, 1);
    EXPECT_EQ(slurp(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
}

TEST_F(Zelparam, unreadable_files_and_usage) {
    std::ofstream(file("ruim.cds"), std::ios::binary) << std::string("\x96\x19\xE0\xBD\x01\0\0\0", 8);
    Outcome r = zelparam({"show", file("ruim.cds")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "zelparam: cannot read the data packet " + file("ruim.cds") +
                         ": truncated header: 8 bytes, 24 needed at byte 8\n");
    EXPECT_EQ(zelparam({}).rc, 2);
    EXPECT_EQ(zelparam({"show"}).rc, 2);
    EXPECT_EQ(zelparam({"show", "--yaml", "x"}).rc, 2);
    EXPECT_EQ(zelparam({"write"}).rc, 2);
    r = zelparam({"erase", "x"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err.substr(0, 35), "zelparam: unknown command erase\nusa");
}

namespace {

// A station's file as another tool left it: two of the keypad's fields, one
// it does not read, the locale property; one row.
FieldDef field(const char* name, FieldType type, int width = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.varying = type == FieldType::String;
    f.size = f.varying ? 1 : 4;
    f.width = width;
    return f;
}

DataPacket stationFile(FieldType cdfilialType = FieldType::String, int rows = 1) {
    const FieldDef incor1 = field("INCOR1", FieldType::Int);
    const FieldDef cdfilial = field("CDFILIAL", cdfilialType, cdfilialType == FieldType::String ? 4 : 0);
    const FieldDef stationName = field("NMESTACAO", FieldType::String, 20);
    Property lcid{"LCID", 0x01, 4, {std::string("\x16\x04\0\0", 4)}};
    DataPacketBuilder b({incor1, cdfilial, stationName}, {lcid});
    for (int r = 0; r < rows; ++r) {
        b.addRow();
        b.setInt(0, 3355443);
        if (cdfilialType == FieldType::String)
            b.setBytes(1, "0001");
        else
            b.setInt(1, 1);
        b.setBytes(2, "Caixa do sal\xE3o");
    }
    return b.finish();
}

} // namespace

TEST_F(Zelparam, write_on_a_file_changes_only_the_fields_named) {
    const struct {
        PacketEncoding was;
        bool xmlOption;
        PacketEncoding becomes;
    } cases[] = {
        {PacketEncoding::Binary, false, PacketEncoding::Binary},
        {PacketEncoding::Xml, false, PacketEncoding::Xml},
        {PacketEncoding::Binary, true, PacketEncoding::Xml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.was) * 10 + c.xmlOption);
        const std::string path = file("PARAMETROSZEL.CDS");
        const DataPacket before = stationFile();
        CdsWriter::writeFile(path, before, c.was);
        std::vector<std::string> args = {"write", path, "CDFILIAL=00007", "IDTIPOPROX=9"};
        if (c.xmlOption)
            args.insert(args.begin() + 1, "--xml");
        const Outcome r = zelparam(args);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(CdsReader::encodingOf(slurp(path)), c.becomes);

        const DataPacket after = CdsReader::readFile(path);
        ASSERT_EQ(after.rowCount(), 1u);
        ASSERT_EQ(after.fields().size(), 4u);
        EXPECT_EQ(after.properties(), before.properties());
        // Kept: the field and the value it was not asked to change, the field
        // it does not know.
        EXPECT_EQ(after.fields()[0], before.fields()[0]);
        EXPECT_EQ(after.value(0, 0), Value(std::int64_t(3355443)));
        EXPECT_EQ(after.fields()[2], before.fields()[2]);
        EXPECT_EQ(after.value(0, 2), Value(std::string("Caixa do sal\xE3o")));
        // Changed, widened to hold the longer value; added at the end.
        EXPECT_EQ(after.value(0, 1), Value(std::string("00007")));
        EXPECT_EQ(after.fields()[1].width, 5);
        EXPECT_EQ(after.fields()[3].name, "IDTIPOPROX");
        EXPECT_EQ(after.value(0, 3), Value(std::string("9")));
        fs::remove(path);
    }
}

TEST_F(Zelparam, write_refuses_a_file_it_cannot_merge_into_and_leaves_it) {
    const std::string path = file("PARAMETROSZEL.CDS");
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {CdsWriter::toBinary(stationFile(FieldType::String, 2)), "holds 2 rows; a station parameter file has one"},
        {CdsWriter::toBinary(stationFile(FieldType::Int)), "its field CDFILIAL is not of the type the keypad reads"},
        {std::string("\x96\x19\xE0\xBD\x01\0\0\0", 8), "cannot read the data packet"},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const Outcome r = zelparam({"write", path, "CDFILIAL=0002"});
        EXPECT_EQ(r.rc, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_EQ(slurp(path), c.bytes) << c.says;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << c.says;
    }
}

TEST_F(Zelparam, help_and_version_on_standard_output) {
    for (const char* a : {"--help", "-h", "--version"}) {
        const Outcome r = zelparam({a});
        EXPECT_EQ(r.rc, 0) << a;
        EXPECT_TRUE(r.err.empty()) << a << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << a;
    }
    EXPECT_EQ(zelparam({"--version"}).out, "zelparam " ZEL_VERSAO "\n");
}
