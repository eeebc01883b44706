// zelparam: the station administrator's tool for client-dataset files.
//
//   zelparam show [--json] FILE
//   zelparam write [--xml] FILE FIELD=VALUE ...   (an existing file: only those fields change)

#include "PacketText.h"
#include "StationParameters.h"

#include "platform/cds/CdsReader.h"
#include "platform/cds/CdsWriter.h"
#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: zelparam show [--json] FILE\n"
    "       zelparam write [--xml] FILE [FIELD=VALUE ...]\n"
    "\n"
    "show   prints the fields and rows of a client-dataset file (binary or XML),\n"
    "       as a table or, with --json, as one JSON object.\n"
    "write  changes the fields given in a station parameter file of one row.\n"
    "       Fields: INCOR1..INCOR6 (colours, decimal or 0x00BBGGRR), CDFILIAL,\n"
    "       CDCAIXA, IDESQUEMA, IDTIPOPROX (texts), UTILIZAIMPFIS (true or false).\n"
    "       An existing file keeps its encoding, its other fields (those this\n"
    "       tool does not know too) and their values; --xml makes it XML.\n"
    "       A new file is binary, or XML with --xml, and a field not given\n"
    "       takes the keypad's value for a missing file.\n"
    "       The file is replaced whole, through a temporary file in its folder: it\n"
    "       keeps its mode and owner (or nothing is written), a symbolic link's\n"
    "       target is replaced, and a hard link is broken (its other names keep the\n"
    "       old file). A FIFO, device or folder is refused.\n"
    "\n"
    "zelparam --version prints the version.\n";

int usage(const char* why) {
    std::fprintf(stderr, "zelparam: %s\n%s", why, kUsage);
    return 2;
}

// The platform's texts are Windows-1252 (field names from a file), while
// paths and values from the command line are UTF-8 already: a message that
// is not valid UTF-8 is taken for Windows-1252.
std::string forTerminal(const std::string& message) {
    const QByteArray bytes(message.data(), qsizetype(message.size()));
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        return message;
    return zel::win1252ToUtf8(message);
}

void print(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

int show(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--json")
            json = true;
        else if (a.size() > 1 && a[0] == '-')
            return usage(("unknown option " + a).c_str());
        else
            files.push_back(a);
    }
    if (files.size() != 1)
        return usage("show takes one FILE");
    const zel::DataPacket p = zel::CdsReader::readFile(files[0]);
    print(json ? PacketText::json(p) : PacketText::table(p));
    return 0;
}

// The file as it is, when there is one: its packet and its encoding.
struct Existing {
    zel::DataPacket packet;
    zel::PacketEncoding encoding = zel::PacketEncoding::Binary;
};

std::optional<Existing> readExisting(const std::string& file) {
    // Nothing there (a link to nothing included) makes a new file; what is
    // not a regular file is the writer's to refuse.
    std::error_code ec;
    const auto type = std::filesystem::status(file, ec).type();
    if (type == std::filesystem::file_type::not_found ||
        (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::unknown))
        return std::nullopt;
    // A regular file, readable or not, is read, so that what is wrong with
    // it is said rather than the file replaced.
    const std::string bytes = zel::readWholeFile(file);
    try {
        return Existing{zel::CdsReader::readBytes(bytes), zel::CdsReader::encodingOf(bytes)};
    } catch (const zel::Exception& e) {
        throw zel::Exception("cannot read the data packet " + file + ": " + e.what());
    }
}

int write(const std::vector<std::string>& args) {
    zel::PacketEncoding encoding = zel::PacketEncoding::Binary;
    bool xml = false;
    std::string file;
    std::vector<std::string> assignments;
    for (const auto& a : args) {
        if (a == "--xml")
            xml = true;
        else if (a.size() > 1 && a[0] == '-' && a.find('=') == std::string::npos)
            return usage(("unknown option " + a).c_str());
        else if (file.empty())
            file = a;
        else
            assignments.push_back(a);
    }
    if (file.empty())
        return usage("write needs a FILE");
    // Everything is checked before the file is touched; writeFile then
    // replaces it whole.
    zel::DataPacket p = StationParameters::fromAssignments(assignments);
    if (const std::optional<Existing> old = readExisting(file)) {
        encoding = old->encoding;
        try {
            p = StationParameters::merge(old->packet, assignments);
        } catch (const zel::Exception& e) {
            throw zel::Exception(file + " " + e.what());
        }
    }
    if (xml)
        encoding = zel::PacketEncoding::Xml;
    zel::CdsWriter::writeFile(file, p, encoding);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage("no command");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "show")
            return show(args);
        if (command == "write")
            return write(args);
        if (command == "--help" || command == "-h" || command == "help") {
            print(kUsage);
            return 0;
        }
        if (command == "--version") {
            std::printf("zelparam %s\n", ZEL_VERSAO);
            return 0;
        }
        return usage(("unknown command " + command).c_str());
    } catch (const zel::Exception& e) {
        std::fprintf(stderr, "zelparam: %s\n", forTerminal(e.what()).c_str());
        return 1;
    }
}
