#include "host/dll/Conexao.h"

#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TADOConnection.h"
#include "platform/os/Os.h"

#include "platform/os/File.h"

#include <algorithm>
#include <cstdlib>

namespace dll {
namespace {

// The first line of conexao.ini, without its line break (a Windows CR
// included) and byte order mark. Only the start of the file is read.
std::string primeiraLinha(const std::string& ini) {
    zel::File f = zel::File::openForReading(ini);
    std::string linha(64 * 1024, '\0');
    std::size_t lidos = 0;
    while (lidos < linha.size() && linha.find('\n') >= lidos) {
        const std::size_t n = f.read(linha.data() + lidos, linha.size() - lidos);
        if (n == 0)
            break;
        lidos += n;
    }
    linha.resize(std::min(lidos, linha.find('\n')));
    if (linha.starts_with("\xEF\xBB\xBF"))
        linha.erase(0, 3);
    const auto inicio = linha.find_first_not_of(" \t\r\v\f");
    if (inicio == std::string::npos)
        return {};
    return linha.substr(inicio, linha.find_last_not_of(" \t\r\v\f") - inicio + 1);
}

// A string that does not parse is the fault of the setting it came from:
// say which one (the parser never quotes the string: a piece may be a
// password).
std::string conferida(std::string conexao, const std::string& origem) {
    try {
        zel::ConnectionString::parse(zel::externalText(conexao));
    } catch (const zel::EDatabaseError& e) {
        throw zel::Exception(
            Formata(TextoTraduzido("Conexao", "Configuração de conexão %1 inválida"), {origem}) + ": " + e.what());
    }
    return conexao;
}

} // namespace

std::string GetStringConexZel(const std::string& stNome) {
    if (!stNome.empty())
        throw zel::Exception(Formata(TextoTraduzido("Conexao", "Não há configuração de conexão chamada \"%1\": "
                                                               "só existe a da estação (o nome vazio)"),
                                     {stNome}));
    if (const char* env = std::getenv("ZEL_STRING_CONEXAO"); env && *env)
        return conferida(env, "ZEL_STRING_CONEXAO");

    const std::string pasta = zel::StationFolder();
    const std::string ini = pasta + "/conexao.ini";
    if (!zel::ExtractShortPathName(ini).empty()) {
        std::string linha;
        try {
            linha = primeiraLinha(ini);
        } catch (const zel::EFileError& e) {
            throw zel::Exception(Formata(TextoTraduzido("Conexao", "Não foi possível ler o arquivo de conexão %1"),
                                         {zel::pathForMessage(ini)}) +
                                 ": " + e.reason());
        }
        if (linha.empty())
            throw zel::Exception(Formata(TextoTraduzido("Conexao",
                                                        "Não foi possível ler o arquivo de conexão %1: sua primeira linha está vazia"),
                                         {zel::pathForMessage(ini)}));
        return conferida(linha, zel::pathForMessage(ini));
    }
    // The embedded default, the folder's own bytes. The path is quoted in
    // case it holds a ";".
    std::string aspas;
    for (char c : pasta + "/zel.db") {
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
        throw zel::Exception(
            TextoTraduzido("Conexao", "Não foi possível preparar a sessão do banco de dados: nenhuma conexão foi informada"));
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
        texto = TextoTraduzido("Conexao", "erro desconhecido do banco de dados");
    // The database's own errors come masked already (only their driver's
    // part can quote the password); any other is masked here.
    if (conexao && !dynamic_cast<const zel::EDatabaseError*>(&erro))
        texto = zel::toWin1252(conexao->scrub(zel::toQString(texto)));
    return stComplemento.empty() ? texto : stComplemento + ": " + texto;
}

} // namespace dll
