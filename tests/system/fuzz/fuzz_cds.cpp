// The data-packet reader on any bytes: a packet or the reader's own error,
// never a crash. A packet that is read is then written back and read again,
// and must come back the same.

#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"
#include "platform/cds/TClientDataSet.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace zel;

namespace {

void convertEveryField(const DataPacket& p) {
    TClientDataSet cds;
    cds.SetData(p);
    for (int n = 0; n < 3 && !cds.Eof(); ++n, cds.Next()) {
        for (const auto& f : cds.Fields()) {
            try { (void)f->AsString(); } catch (const Exception&) {}
            try { (void)f->AsInteger(); } catch (const Exception&) {}
            try { (void)f->AsBoolean(); } catch (const Exception&) {}
            try { (void)f->AsFloat(); } catch (const Exception&) {}
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DataPacket p;
    try {
        p = CdsReader::readBytes(bytes);
    } catch (const EDataPacketError&) {
        return 0;
    }
    for (std::size_t r = 0; r < p.rowCount(); ++r)
        for (std::size_t c = 0; c < p.fields().size(); ++c)
            (void)p.value(r, c);
    convertEveryField(p);

    std::string binary;
    try {
        binary = CdsWriter::toBinary(p);
    } catch (const EDataPacketError&) {
        binary.clear(); // a packet from XML that binary cannot carry
    }
    if (!binary.empty() && !(CdsReader::readBytes(binary) == p))
        std::abort();

    std::string xml;
    try {
        xml = CdsWriter::toXml(p);
    } catch (const EDataPacketError&) {
        return 0;
    }
    (void)CdsReader::readBytes(xml); // what the writer writes, the reader reads
    return 0;
}
