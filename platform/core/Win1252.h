#pragma once
// Texts inside the module are Windows-1252 bytes, as the host passes them.
// These convert at the edges only: to QString for display and database
// parameters, to UTF-8 for terminals and JSON.

#include <QString>
#include <string>
#include <string_view>

namespace zel {

QString paraQString(std::string_view win1252);
// A character that Windows-1252 cannot hold becomes "?".
std::string paraWin1252(const QString& text);

std::string win1252ParaUtf8(std::string_view win1252);
std::string utf8ParaWin1252(std::string_view utf8);

} // namespace zel
