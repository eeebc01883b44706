#include "host/dll/Conexao.h"

#include "platform/core/Win1252.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TADOConnection.h"
#include "platform/os/Os.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <cstdlib>

namespace dll {
namespace {

// A Linux station writes its settings in UTF-8; one copied from a Windows
// station is Windows-1252 already.
std::string paraTexto(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return bytes.toStdString();
    return zel::paraWin1252(s);
}

// A string that does not parse is the fault of the setting it came from:
// say which one (the parser never quotes the string: a piece may be a
// password).
std::string conferida(std::string conexao, const std::string& origem) {
    try {
        zel::ConnectionString::parse(zel::paraQString(conexao));
    } catch (const zel::EDatabaseError& e) {
        throw zel::Exception("Configura\xE7\xE3o de conex\xE3o " + origem + " inv\xE1lida: " + e.what());
    }
    return conexao;
}

} // namespace

std::string GetStringConexZel(const std::string& stNome) {
    if (!stNome.empty())
        throw zel::Exception("there is no connection setting named \"" + stNome +
                             "\": only the station's own (the empty name) exists");
    if (const char* env = std::getenv("ZEL_STRING_CONEXAO"); env && *env)
        return conferida(paraTexto(QByteArray(env)), "ZEL_STRING_CONEXAO");

    const std::string pasta = zel::PastaEstacao();
    const std::string ini = pasta + "/conexao.ini";
    if (zel::FileExists(ini)) {
        QFile f(QString::fromStdString(ini));
        if (!f.open(QIODevice::ReadOnly))
            throw zel::Exception("cannot read the connection file " + ini + ": " +
                                 zel::paraWin1252(f.errorString()));
        QByteArray linha = f.readLine(64 * 1024);
        if (f.error() != QFileDevice::NoError)
            throw zel::Exception("cannot read the connection file " + ini + ": " +
                                 zel::paraWin1252(f.errorString()));
        linha = linha.trimmed(); // the line break, a Windows CR included
        if (linha.startsWith("\xEF\xBB\xBF"))
            linha = linha.mid(3).trimmed();
        if (linha.isEmpty())
            throw zel::Exception("cannot read the connection file " + ini +
                                 ": its first line is empty");
        return conferida(paraTexto(linha), ini);
    }
    // The embedded default. The path is quoted in case it holds a ";".
    std::string caminho = paraTexto(QByteArray::fromStdString(pasta + "/zel.db"));
    std::string aspas;
    for (char c : caminho) {
        aspas += c;
        if (c == '"')
            aspas += '"';
    }
    return "Provider=SQLite;Data Source=\"" + aspas + "\"";
}

bool TryConnect(zel::TADOConnection* conexao) {
    if (!conexao)
        return false;
    try {
        conexao->SetConnected(true);
        return conexao->Connected();
    } catch (...) {
        return false;
    }
}

void SetADODBSession(zel::TADOConnection* conexao) {
    if (!conexao)
        throw zel::Exception("cannot prepare the database session: no connection given");
    switch (conexao->engine()) {
    case zel::Engine::SQLite:
        // Oracle's LIKE tells "RES1" from "res1"; SQLite's does not by default.
        conexao->Execute(QStringLiteral("PRAGMA case_sensitive_like = ON"));
        break;
    case zel::Engine::Oracle:
        // Numbers read as text use "." whatever the server's territory.
        conexao->Execute(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"));
        break;
    case zel::Engine::PostgreSQL:
    case zel::Engine::Odbc:
        break; // LIKE is case-sensitive there already
    }
}

std::string ADOExceptionMessage(const std::exception& erro, zel::TADOConnection* conexao,
                                const std::string& stComplemento) {
    std::string texto = erro.what();
    if (texto.empty())
        texto = "unknown database error";
    if (conexao)
        texto = zel::paraWin1252(conexao->scrub(zel::paraQString(texto)));
    return stComplemento.empty() ? texto : stComplemento + ": " + texto;
}

} // namespace dll
