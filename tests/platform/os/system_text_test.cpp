// Text from the system enters a message converted once: paths as UTF-8
// where valid, else as Windows-1252; strerror in the environment's locale
// (pt_BR.UTF-8 here) even after the C locale has been put back.

#include "platform/core/Win1252.h"
#include "platform/os/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

TEST(system_text, paths_are_utf8_where_valid_else_windows_1252) {
    const struct { const char* path; const char* message; } cases[] = {
        {"/tmp/esta\xC3\xA7\xC3\xA3o", "/tmp/esta\xE7\xE3o"},   // a Linux station's folder
        {"/tmp/esta\xE7\xE3o", "/tmp/esta\xE7\xE3o"},           // copied from Windows
        {"/tmp/\xE5\xAF\x86\xE7\xA0\x81", "/tmp/??"},           // letters the code page lacks
        {"/tmp/\xC0\xAF", "/tmp/\xC0\xAF"},                     // overlong: not UTF-8
        {"/tmp/plain", "/tmp/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zel::pathForMessage(c.path), c.message) << c.path;
    EXPECT_EQ(zel::externalText("\xE5\xAF\x86\xE7\xA0\x81"), QString::fromUtf8("\xE5\xAF\x86\xE7\xA0\x81"));
    EXPECT_EQ(zel::externalText("Jos\xE9"), QString::fromUtf8("Jos\xC3\xA9"));
}

TEST(system_text, strerror_comes_in_the_environments_language_converted_once) {
    std::setlocale(LC_ALL, "C"); // what the module puts back for its host
    EXPECT_EQ(zel::systemErrorText(EACCES), "Permiss\xE3o negada");
    try {
        zel::readWholeFile("/tmp/esta\xC3\xA7\xC3\xA3o-inexistente/P.CDS");
        FAIL();
    } catch (const zel::EFileError& e) {
        EXPECT_STREQ(e.what(), "cannot read /tmp/esta\xE7\xE3o-inexistente/P.CDS: Arquivo ou diret\xF3rio inexistente");
    }
}
