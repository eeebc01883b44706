// Each reader against its limit, in the same run:
//   the parameter file, as the keypad's set-up reads it, against reading the
//   file's bytes (aim: within 2x);
//   a 100,000-row mixed file in the binary encoding, read from disk, against
//   reading its bytes (aim: within 8x);
//   the same rows in XML, read from disk, against QXmlStreamReader walking
//   the file's elements and attributes without decoding them (aim: within
//   1.5x).

#include "bench/Figuras.h"

#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"
#include "platform/cds/TClientDataSet.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zel;

namespace {

// Loads through streams, for a caller that does so before its timed loop; the timed baselines use
// bytesOf.
std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strings and byte fields are marked varying from their type, so callers pass only the size and,
// for strings, a width.
FieldDef def(const char* name, FieldType t, std::uint16_t size, int width = 0, const char* subtype = "") {
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    f.varying = t == FieldType::String || t == FieldType::Bytes;
    f.width = width;
    f.subtype = subtype;
    return f;
}

// 100,000 rows of mixed types, as a comanda list or a sales table holds
// them: codes, names, amounts, dates, flags, a few nulls.
DataPacket largePacket() {
    // The setters below address columns by position in this list; a field inserted in the middle
    // shifts the numbers of those after it.
    DataPacketBuilder b({def("NRVENDA", FieldType::Int, 4), def("CDFILIAL", FieldType::String, 1, 4),
                         def("NMCONSUMIDOR", FieldType::String, 1, 50), def("VRTOTAL", FieldType::Float, 8, 0, "Money"),
                         def("QTITENS", FieldType::Int, 2), def("DTVENDA", FieldType::Date, 4),
                         def("DTHRABERTURA", FieldType::DateTime, 8), def("HRFECHA", FieldType::Time, 4),
                         def("IDCANCELADA", FieldType::Boolean, 2), def("DSOBS", FieldType::Bytes, 4, 0, "Text"),
                         def("NRCARTAO", FieldType::Int, 8), def("DSCOMANDA", FieldType::String, 1, 50)});
    // The accented letters are single Windows-1252 bytes, not UTF-8, so the readers also meet
    // bytes above ASCII.
    const char* names[] = {"Maria da Silva", "Jos\xE9 Pereira", "Ana Souza Lima", "Jo\xE3o Carlos de Oliveira",
                           "Bea"};
    b.reserve(100000);
    for (int r = 0; r < 100000; ++r) {
        b.addRow();
        b.setInt(0, r + 1);
        b.setBytes(1, "0001");
        b.setBytes(2, names[r % 5]);
        b.setDouble(3, r * 1.25);
        b.setInt(4, r % 40);
        b.set(5, Date{738000 + r % 365});
        // Whole days in milliseconds plus the time of day: row 1 gives 738001 * 86400000 + 1.
        b.set(6, DateTime{(738000.0 + r % 365) * 86400000.0 + r % 86400000});
        b.set(7, Time{r % 86400000});
        b.setBool(8, r % 17 == 0);
        // Set in 10,000 rows; the other 90,000 leave this column unset, which gives the nulls.
        if (r % 10 == 0)
            b.setBytes(9, "cliente pediu sem cebola");
        // Starts above 2147483647, the signed 32-bit limit, so the values need the 8-byte field.
        b.setInt(10, 4000000000LL + r);
        b.setBytes(11, std::to_string(r % 999));
    }
    return b.finish();
}

const std::string& largeBinary() {
    // Built on the first call and kept for the program's life, so the reference stays valid and
    // later rounds reuse the same bytes.
    static const std::string b = CdsWriter::toBinary(largePacket());
    return b;
}

const std::string& largeXml() {
    static const std::string b = CdsWriter::toXml(largePacket());
    return b;
}

// The file's bytes into memory, and nothing more; empty when it cannot be
// read.
std::string bytesOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // Sized once from fstat, so the baseline pays for one allocation and no regrowth.
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A read may return less than asked, so each one continues at the offset reached.
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    // Cuts the zero-filled tail when reading stopped before the size fstat gave.
    bytes.resize(got);
    return bytes;
}

// The large files on disk, written once.
struct LargeFiles {
    // Deletes the folder and both files when destroyed, so this object must outlive the use of the
    // paths.
    QTemporaryDir dir;
    std::string binaryFile, xml;
};
const LargeFiles& largeFiles() {
    // The static keeps the folder until the program ends; the files are written on the first call,
    // whichever benchmark makes it.
    static const LargeFiles a = [] {
        LargeFiles r;
        r.binaryFile = r.dir.filePath("LISTA.CDS").toStdString();
        r.xml = r.dir.filePath("LISTA.XML").toStdString();
        for (auto [target, bytes] : {std::pair{&r.binaryFile, &largeBinary()}, std::pair{&r.xml, &largeXml()}}) {
            std::FILE* f = std::fopen(target->c_str(), "wb");
            // Closing is part of the check because buffered bytes may reach the disk only then,
            // and a full disk would show up there.
            if (!f || std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "bench_cds: cannot write %s\n", target->c_str());
                std::exit(1);
            }
        }
        return r;
    }();
    return a;
}

// The body of both byte-reading baselines. Opening, allocating and freeing are inside the loop, as
// they are for the readers compared with it.
void readFileBytes(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const std::string bytes = bytesOf(path);
        // An empty result counts as a failure, so a missing file is reported as an error rather
        // than as a very fast read.
        if (bytes.empty()) {
            state.SkipWithError(("cannot read " + path).c_str());
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_ParameterFileBytes(benchmark::State& state) { readFileBytes(state, ZEL_CDS_SAMPLE); }
// The path is an argument, so building and writing the files on first use happens before the timed
// loop starts.
void BM_LargeBinaryBytes(benchmark::State& state) { readFileBytes(state, largeFiles().binaryFile); }

void BM_LargeBinaryFile(benchmark::State& state) {
    // Fetched before the loop for the same reason: the first call may generate 100,000 rows.
    const std::string& path = largeFiles().binaryFile;
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readFile(path));
}

void BM_LargeXmlFile(benchmark::State& state) {
    const std::string& path = largeFiles().xml;
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readFile(path));
}

// The XML reader's floor: the toolkit's stream reader over the same file,
// every element and every attribute visited, none decoded.
void BM_LargeXmlWalk(benchmark::State& state) {
    const std::string& path = largeFiles().xml;
    for (auto _ : state) {
        const std::string bytes = bytesOf(path);
        // Wraps the bytes without copying them, so they must outlive the reader; declared earlier,
        // they are destroyed after it.
        QXmlStreamReader x(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
        std::size_t visited = 0;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement) {
                const QXmlStreamAttributes a = x.attributes();
                for (const QXmlStreamAttribute& at : a)
                    visited += std::size_t(at.value().size());
            }
        // The loop also ends on a parse error. Without this check a walk cut short would pass as a
        // fast baseline.
        if (x.hasError()) {
            state.SkipWithError(x.errorString().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(visited);
    }
}

// The file is loaded once before the loop, so this times decoding alone; the variant below adds
// the disk access.
void BM_ParameterFileFromBytes(benchmark::State& state) {
    const std::string bytes = slurp(ZEL_CDS_SAMPLE);
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readBytes(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}

void BM_ParameterFileFromDisk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readFile(ZEL_CDS_SAMPLE));
}

// What the keypad's set-up does: load, make active, read the eleven fields.
void BM_ParameterDatasetSetUp(benchmark::State& state) {
    for (auto _ : state) {
        // A new dataset per iteration, so that creating and destroying it is part of the measured
        // set-up.
        TClientDataSet cds("cdsParametrosZel");
        cds.LoadFromFile(ZEL_CDS_SAMPLE);
        // Folds the results of the field reads into one value, so that the compiler cannot drop
        // them as unused.
        std::int64_t sum = 0;
        for (const char* f : {"INCOR1", "INCOR2", "INCOR3", "INCOR4", "INCOR5", "INCOR6"})
            sum += cds.FieldByName(f).AsInteger();
        for (const char* f : {"CDFILIAL", "CDCAIXA", "IDESQUEMA", "IDTIPOPROX"})
            sum += std::int64_t(cds.FieldByName(f).AsString().size());
        sum += cds.FieldByName("UTILIZAIMPFIS").AsBoolean();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_LargeBinaryRead(benchmark::State& state) {
    const std::string& bytes = largeBinary();
    std::size_t memory = 0;
    for (auto _ : state) {
        const DataPacket p = CdsReader::readBytes(bytes);
        // Stored on each pass and reported after the loop as packet_bytes, beside the file's size,
        // to compare memory with disk.
        memory = p.memoryBytes();
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["packet_bytes"] = double(memory);
}

void BM_LargeXmlRead(benchmark::State& state) {
    const std::string& bytes = largeXml();
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readBytes(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}

void BM_LargeBinaryWrite(benchmark::State& state) {
    // Decoded before the loop, so only the encoding is timed. Throughput is reckoned on the size
    // of the binary it was read from.
    const DataPacket p = CdsReader::readBytes(largeBinary());
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsWriter::toBinary(p));
    state.SetBytesProcessed(std::int64_t(state.iterations() * largeBinary().size()));
}

} // namespace

int main(int argc, char** argv) {
    using zelbench::registra;
    const auto ms = benchmark::kMillisecond;
    // corre finds benchmarks by these names, so a name changed here must change in the figures
    // below too. Those in no figure run once at the end, for the table.
    registra("BM_ParameterFileBytes", BM_ParameterFileBytes);
    registra("BM_ParameterFileFromBytes", BM_ParameterFileFromBytes);
    registra("BM_ParameterFileFromDisk", BM_ParameterFileFromDisk);
    registra("BM_ParameterDatasetSetUp", BM_ParameterDatasetSetUp);
    // The unit affects only the console table; the figures are worked out in microseconds from the
    // accumulated time.
    registra("BM_LargeBinaryBytes", BM_LargeBinaryBytes)->Unit(ms);
    registra("BM_LargeBinaryFile", BM_LargeBinaryFile)->Unit(ms);
    registra("BM_LargeBinaryRead", BM_LargeBinaryRead)->Unit(ms);
    registra("BM_LargeXmlWalk", BM_LargeXmlWalk)->Unit(ms);
    registra("BM_LargeXmlFile", BM_LargeXmlFile)->Unit(ms);
    registra("BM_LargeXmlRead", BM_LargeXmlRead)->Unit(ms);
    registra("BM_LargeBinaryWrite", BM_LargeBinaryWrite)->Unit(ms);
    // Each entry gives the figure's name, our benchmark, its baseline and the aim: {2, 0} is a
    // ratio of 2 with no absolute limit. A figure that could not be measured makes the exit status
    // 1; a missed aim does not.
    return zelbench::corre(
        &argc, argv,
        {{"parameter_file", "BM_ParameterDatasetSetUp", "BM_ParameterFileBytes", {2, 0}},
         {"cds_binary_read_100000", "BM_LargeBinaryFile", "BM_LargeBinaryBytes", {8, 0}},
         {"cds_xml_read_100000", "BM_LargeXmlFile", "BM_LargeXmlWalk", {1.5, 0}}})
               ? 1
               : 0;
}
