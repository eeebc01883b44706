#include "platform/os/Os.h"

#include "platform/os/File.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

std::string ParamStr0() {
    // readlink does not terminate the text; grow the buffer until it fits.
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (std::size_t(n) < buf.size()) {
            buf.resize(std::size_t(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string ExtractFileDir(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos)
        return {};
    if (pos == 0)
        return "/";
    return path.substr(0, pos);
}

std::string ExtractShortPathName(const std::string& path) {
    if (path.empty())
        return {};
    struct stat st {};
    if (fileCalls().stat(path.c_str(), &st) == 0)
        return path;
    // Nothing there: no short name. Anything else (a folder that may not be
    // searched, links in a loop) is not "missing": the path, so that whoever
    // reads it tells why it cannot.
    return errno == ENOENT || errno == ENOTDIR ? std::string() : path;
}

bool FileExists(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string StationFolder() {
    if (const char* dir = std::getenv("ZEL_DIR_ESTACAO"); dir && *dir) {
        std::string d = dir;
        while (d.size() > 1 && d.back() == '/')
            d.pop_back();
        return d;
    }
    return ExtractFileDir(ParamStr0());
}

} // namespace zel
