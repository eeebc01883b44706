#pragma once
// The operating-system services the module needs: where the host executable
// lies, the station folder, and the file checks of the original platform.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

#include <string>

namespace zel {

// The host executable's full path, read from /proc/self/exe (it works at load
// time, before any Qt object exists). Empty when it cannot be read.
ZELPLATAFORMA_EXPORT std::string ParamStr0();

// The folder part of a path, without a trailing separator ("/a/b" for "/a/b/c").
ZELPLATAFORMA_EXPORT std::string ExtractFileDir(const std::string& path);

// Linux has no short (8.3) names: the short form of a path is the path itself,
// or the empty text when nothing exists there. A path that cannot be looked
// at (a folder that may not be searched, links in a loop) is kept, so that
// reading it reports the cause.
ZELPLATAFORMA_EXPORT std::string ExtractShortPathName(const std::string& path);

ZELPLATAFORMA_EXPORT bool FileExists(const std::string& path);

// The station folder: the one ZEL_DIR_ESTACAO names, else the host
// executable's folder. Without a trailing separator.
ZELPLATAFORMA_EXPORT std::string StationFolder();

} // namespace zel
