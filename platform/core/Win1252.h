#pragma once
// Texts inside the module are Windows-1252 bytes, as the host passes them.
// These convert at the edges only: to QString for display and database
// parameters, to UTF-8 for terminals and JSON.
//
// Text from the system is converted once, where it enters a message:
// - a path, a setting or an environment value is taken as UTF-8 where it is
//   valid UTF-8 (a Linux station's own), else as Windows-1252 (one copied
//   from a Windows station): externalText, pathForMessage;
// - the reason of a failed system call comes in the language and encoding
//   of the environment's locale (LC_ALL, LC_MESSAGES, LANG), not the C
//   locale the module puts back for its host: systemErrorText.
// A path itself is never converted: the file system gets its own bytes.

#include "zelplataforma_export.h"

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace zel {

ZELPLATAFORMA_EXPORT QString toQString(std::string_view win1252);
// The one encoder: a character that Windows-1252 cannot hold becomes "?".
ZELPLATAFORMA_EXPORT std::string toWin1252(QStringView text);

ZELPLATAFORMA_EXPORT std::string win1252ToUtf8(std::string_view win1252);
ZELPLATAFORMA_EXPORT std::string utf8ToWin1252(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
ZELPLATAFORMA_EXPORT bool isValidUtf8(std::string_view bytes);

// Bytes from outside: UTF-8 where valid, else Windows-1252.
ZELPLATAFORMA_EXPORT QString externalText(std::string_view bytes);
// The same, as the module's Windows-1252 text (for a message).
ZELPLATAFORMA_EXPORT std::string pathForMessage(std::string_view path);

// strerror's text for the error number, in the environment's locale,
// converted from that locale's encoding to Windows-1252.
ZELPLATAFORMA_EXPORT std::string systemErrorText(int errnum);

} // namespace zel
