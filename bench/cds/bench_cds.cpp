// Targets: the parameter file in under 20 microseconds, as the keypad's
// set-up reads it, beside reading the file's bytes alone; the 100,000-row
// file at 200 MB/s or more, bounded by memory bandwidth rather than
// allocation.

#include "bench/Figuras.h"

#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"
#include "platform/cds/TClientDataSet.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zel;

namespace {

std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    DataPacketBuilder b({def("NRVENDA", FieldType::Int, 4), def("CDFILIAL", FieldType::String, 1, 4),
                         def("NMCONSUMIDOR", FieldType::String, 1, 50), def("VRTOTAL", FieldType::Float, 8, 0, "Money"),
                         def("QTITENS", FieldType::Int, 2), def("DTVENDA", FieldType::Date, 4),
                         def("DTHRABERTURA", FieldType::DateTime, 8), def("HRFECHA", FieldType::Time, 4),
                         def("IDCANCELADA", FieldType::Boolean, 2), def("DSOBS", FieldType::Bytes, 4, 0, "Text"),
                         def("NRCARTAO", FieldType::Int, 8), def("DSCOMANDA", FieldType::String, 1, 50)});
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
        b.set(6, DateTime{(738000.0 + r % 365) * 86400000.0 + r % 86400000});
        b.set(7, Time{r % 86400000});
        b.setBool(8, r % 17 == 0);
        if (r % 10 == 0)
            b.setBytes(9, "cliente pediu sem cebola");
        b.setInt(10, 4000000000LL + r);
        b.setBytes(11, std::to_string(r % 999));
    }
    return b.finish();
}

const std::string& largeBinary() {
    static const std::string b = CdsWriter::toBinary(largePacket());
    return b;
}

const std::string& largeXml() {
    static const std::string b = CdsWriter::toXml(largePacket());
    return b;
}

// The baseline: the file's bytes into memory, and nothing more.
void BM_ParameterFileBytes(benchmark::State& state) {
    for (auto _ : state) {
        const int fd = ::open(ZEL_CDS_SAMPLE, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            state.SkipWithError("cannot open the sample parameter file");
            break;
        }
        std::string bytes(std::size_t(st.st_size), '\0');
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        if (n != ssize_t(bytes.size())) {
            state.SkipWithError("cannot read the sample parameter file");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ParameterFileBytes);

void BM_ParameterFileFromBytes(benchmark::State& state) {
    const std::string bytes = slurp(ZEL_CDS_SAMPLE);
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readBytes(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParameterFileFromBytes);

void BM_ParameterFileFromDisk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readFile(ZEL_CDS_SAMPLE));
}
BENCHMARK(BM_ParameterFileFromDisk);

// What the keypad's set-up does: load, make active, read the eleven fields.
void BM_ParameterDatasetSetUp(benchmark::State& state) {
    for (auto _ : state) {
        TClientDataSet cds("cdsParametrosZel");
        cds.LoadFromFile(ZEL_CDS_SAMPLE);
        std::int64_t sum = 0;
        for (const char* f : {"INCOR1", "INCOR2", "INCOR3", "INCOR4", "INCOR5", "INCOR6"})
            sum += cds.FieldByName(f).AsInteger();
        for (const char* f : {"CDFILIAL", "CDCAIXA", "IDESQUEMA", "IDTIPOPROX"})
            sum += std::int64_t(cds.FieldByName(f).AsString().size());
        sum += cds.FieldByName("UTILIZAIMPFIS").AsBoolean();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParameterDatasetSetUp);

void BM_LargeBinaryRead(benchmark::State& state) {
    const std::string& bytes = largeBinary();
    std::size_t memory = 0;
    for (auto _ : state) {
        const DataPacket p = CdsReader::readBytes(bytes);
        memory = p.memoryBytes();
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["packet_bytes"] = double(memory);
}
BENCHMARK(BM_LargeBinaryRead)->Unit(benchmark::kMillisecond);

void BM_LargeXmlRead(benchmark::State& state) {
    const std::string& bytes = largeXml();
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsReader::readBytes(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LargeXmlRead)->Unit(benchmark::kMillisecond);

void BM_LargeBinaryWrite(benchmark::State& state) {
    const DataPacket p = CdsReader::readBytes(largeBinary());
    for (auto _ : state)
        benchmark::DoNotOptimize(CdsWriter::toBinary(p));
    state.SetBytesProcessed(std::int64_t(state.iterations() * largeBinary().size()));
}
BENCHMARK(BM_LargeBinaryWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    zelbench::Coletor coletor;
    benchmark::RunSpecifiedBenchmarks(&coletor);
    zelbench::imprime(coletor, "parameter_file", "BM_ParameterDatasetSetUp",
                      "BM_ParameterFileBytes", {0, 20});
    benchmark::Shutdown();
    return coletor.faltas ? 1 : 0;
}
