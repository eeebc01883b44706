#pragma once
// The host library's database functions: where the connection string comes
// from, opening a connection without raising, preparing a new session for
// the module's queries, and the text of a database error.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <exception>
#include <string>

namespace zel { class TADOConnection; }

namespace dll {

// The station's connection string, read at each call: the environment
// variable ZEL_STRING_CONEXAO, else the one line of conexao.ini in the
// station folder, else the embedded SQLite database zel.db there. The
// setting's bytes as they are: UTF-8 where valid (a Linux station's), else
// Windows-1252; read it with zel::externalText. The default's path is the
// file system's own bytes.
// stNome names another setting; only the station's own (the empty text)
// exists. An unreadable or empty conexao.ini is an error naming the file; a
// string that does not parse, one naming where it came from.
ZELDLL_EXPORT std::string GetStringConexZel(const std::string& stNome);

// Opens the connection if it can; false, and nothing raised, when it cannot.
ZELDLL_EXPORT bool TryConnect(zel::TADOConnection* conexao);

// Makes a new session behave as the queries expect of Oracle: on SQLite,
// LIKE becomes case-sensitive.
ZELDLL_EXPORT void SetADODBSession(zel::TADOConnection* conexao);

// The text of a caught error: its own text, with any secret of the
// connection's string masked; stComplemento, when given, is put first.
ZELDLL_EXPORT std::string ADOExceptionMessage(const std::exception& erro, zel::TADOConnection* conexao,
                                           const std::string& stComplemento);

} // namespace dll
