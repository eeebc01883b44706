// The connection string and the provider table on any text. A string that
// does not parse gives one of the parser's fixed texts, which quote nothing
// of it; one that parses is written back and read again to the same pairs;
// the provider table either refuses it with a text that holds none of its
// passwords, or gives settings whose ODBC string holds exactly the values
// it was given.
//
// The first byte chooses how the rest is decoded (UTF-8 or Windows-1252),
// the connection's default provider and whether it opens to read only.

#include "platform/core/Win1252.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/ProviderTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zel;

namespace {

using Pares = std::vector<std::pair<QString, QString>>;

void exige(bool ok, const char* regra, const std::string& detalhe = {}) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_conexao: %s\n%s\n", regra, detalhe.c_str());
        std::abort();
    }
}

std::string utf8(const QString& s) { return s.toStdString(); }

// Qt's drivers are plugins, found through the application object. Qt's
// warnings about odd file names are what the input is for: not shown.
void garanteAplicacao() {
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(texto));
    });
    static int argc = 1;
    static char nome[] = "fuzz_conexao";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
}

bool igual(const QString& a, const char* b) { return sameKey(a, QString::fromLatin1(b)); }

// What an ODBC value in braces stands for: "}}" is one "}", the first lone
// "}" ends it and must be the last character. nullopt when not so written.
std::optional<QString> conteudoChaveado(const QString& v) {
    if (!v.startsWith(u'{'))
        return std::nullopt;
    QString c;
    for (qsizetype i = 1; i < v.size(); ++i) {
        if (v[i] != u'}') {
            c += v[i];
            continue;
        }
        if (i + 1 < v.size() && v[i + 1] == u'}') {
            c += u'}';
            ++i;
            continue;
        }
        if (i + 1 == v.size())
            return c;
        return std::nullopt;
    }
    return std::nullopt;
}

// The value an ODBC driver reads for what the connection string gave.
QString lidoPeloDriver(const QString& v) { return conteudoChaveado(v).value_or(v); }

// An ODBC connection string read as a driver reads it; nullopt when an
// attribute does not parse.
std::optional<Pares> atributosOdbc(const QString& s) {
    Pares r;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype igualdade = s.indexOf(u'=', i);
        if (igualdade < 0)
            return std::nullopt;
        const QString chave = s.mid(i, igualdade - i);
        if (chave.contains(u';'))
            return std::nullopt;
        i = igualdade + 1;
        QString valor;
        if (i < n && s[i] == u'{') {
            qsizetype fim = i + 1;
            for (; fim < n; ++fim) {
                if (s[fim] != u'}')
                    continue;
                if (fim + 1 < n && s[fim + 1] == u'}') {
                    ++fim;
                    continue;
                }
                break;
            }
            if (fim >= n)
                return std::nullopt;
            auto c = conteudoChaveado(s.mid(i, fim - i + 1));
            if (!c)
                return std::nullopt;
            valor = *c;
            i = fim + 1;
            if (i < n && s[i] != u';')
                return std::nullopt;
        } else {
            qsizetype fim = s.indexOf(u';', i);
            if (fim < 0)
                fim = n;
            valor = s.mid(i, fim - i);
            i = fim;
        }
        ++i; // past ";"
        r.emplace_back(chave, valor);
    }
    return r;
}

std::string mostra(const Pares& p) {
    std::string s;
    for (const auto& [k, v] : p)
        s += "[" + utf8(k) + "]=[" + utf8(v) + "] ";
    return s;
}

void confereOdbc(const QString& odbc, const Pares& esperado) {
    const auto lidos = atributosOdbc(odbc);
    exige(lidos.has_value(), "the ODBC string does not parse", utf8(odbc));
    exige(*lidos == esperado, "the ODBC string does not hold the values given",
          utf8(odbc) + "\nread:     " + mostra(*lidos) + "\nexpected: " + mostra(esperado));
}

// Secrets whose absence from a Windows-1252 text can be told byte for byte:
// none of "*" (the mask itself) or a character that text cannot hold.
std::vector<std::string> segredosVisiveis(const QStringList& segredos) {
    std::vector<std::string> r;
    for (const QString& s : segredos) {
        const std::string b = toWin1252(s);
        if (!b.empty() && b.find('*') == std::string::npos && b.find('?') == std::string::npos)
            r.push_back(b);
    }
    return r;
}

// Whether the text shows the secret: somewhere it stands on its own. Inside
// a longer word ("A" in "MSDAORA") it shows nothing, and masking it there
// would garble the word.
bool mostraSegredo(const std::string& texto, const std::string& segredo) {
    auto letra = [](char c) {
        const QChar q = toQString(std::string_view(&c, 1)).at(0);
        return q.isLetterOrNumber() || q == u'_';
    };
    for (std::size_t i = texto.find(segredo); i != std::string::npos; i = texto.find(segredo, i + 1)) {
        const std::size_t fim = i + segredo.size();
        const bool colado = (i > 0 && letra(texto[i - 1]) && letra(segredo.front())) ||
                            (fim < texto.size() && letra(texto[fim]) && letra(segredo.back()));
        if (!colado)
            return true;
    }
    return false;
}

void confereConfiguracao(const ConnectionString& cs, const ProviderSettings& s) {
    exige(s.secrets == cs.secrets(), "the settings lose a secret of the string");
    switch (s.engine) {
    case Engine::SQLite:
        exige(s.driver == u"QSQLITE", "SQLite without Qt's SQLite driver");
        break;
    case Engine::PostgreSQL:
        exige(s.driver == u"QPSQL", "PostgreSQL without Qt's PostgreSQL driver");
        exige(s.port == -1 || (s.port >= 1 && s.port <= 65535), "a port out of range",
              std::to_string(s.port));
        break;
    case Engine::Odbc: {
        exige(s.driver == u"QODBC", "ODBC without Qt's ODBC driver");
        // the platform's keys stay out, the data source's name comes first
        Pares esperado;
        std::optional<QString> dsn;
        for (const auto& [k, v] : cs.pairs()) {
            if (igual(k, "Provider") || ProviderTable::isPlatformKey(k) || ProviderTable::isIgnoredAdoKey(k))
                continue;
            if (igual(k, "DSN") || igual(k, "Data Source")) {
                if (!dsn)
                    dsn = v;
                continue;
            }
            const QString chave = igual(k, "User ID")    ? QStringLiteral("UID")
                                  : igual(k, "Password") ? QStringLiteral("PWD")
                                                         : k;
            esperado.emplace_back(chave, lidoPeloDriver(v));
        }
        if (dsn)
            esperado.insert(esperado.begin(), {QStringLiteral("DSN"), lidoPeloDriver(*dsn)});
        confereOdbc(s.databaseName, esperado);
        break;
    }
    case Engine::Oracle:
        if (s.driver == u"QOCI")
            break;
        exige(s.driver == u"QODBC", "Oracle through neither QOCI nor QODBC");
        exige(s.user.isEmpty() && s.password.isEmpty(), "the ODBC string's user given twice");
        const QString usuario = cs.value({"User ID", "UID", "User"}).value_or(QString());
        const QString senha = cs.value({"Password", "PWD"}).value_or(QString());
        Pares esperado{{QStringLiteral("DRIVER"), lidoPeloDriver(cs.value({"Driver"}).value_or(QString()))},
                       {QStringLiteral("DBQ"),
                        lidoPeloDriver(cs.value({"Data Source", "DBQ"}).value_or(QString()))}};
        if (!usuario.isEmpty())
            esperado.emplace_back(QStringLiteral("UID"), lidoPeloDriver(usuario));
        if (!senha.isEmpty())
            esperado.emplace_back(QStringLiteral("PWD"), lidoPeloDriver(senha));
        confereOdbc(s.databaseName, esperado);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    garanteAplicacao();
    static const char* const kPadroes[] = {"MSDAORA.1", "SQLite", "PostgreSQL",
                                           "MSDASQL",   "OraOLEDB.Oracle", ""};
    const unsigned escolha = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const QString texto = (escolha & 1) ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                                        : toQString(bytes);
    const QString padrao = QString::fromLatin1(kPadroes[(escolha >> 1) % 6]);
    const ConnectMode modo = (escolha & 0x80) ? ConnectMode::ReadWrite : ConnectMode::Read;

    ConnectionString cs;
    try {
        cs = ConnectionString::parse(texto);
    } catch (const EDatabaseError& e) {
        static const QRegularExpression kTextos(QStringLiteral(
            "^malformed connection string: item [0-9]+ (has no \"=\"|has no key before \"=\"|"
            "has an unterminated quote|has text after its closing quote)$"));
        exige(kTextos.match(QString::fromLatin1(e.what())).hasMatch(),
              "a parse error says more than the parser's own text", e.what());
        return 0;
    }
    for (const auto& [k, v] : cs.pairs())
        exige(!k.isEmpty() && k == k.trimmed(), "a key is empty or keeps its blanks", utf8(k));

    const QString escrito = cs.toString();
    ConnectionString relido;
    try {
        relido = ConnectionString::parse(escrito);
    } catch (const EDatabaseError& e) {
        exige(false, "the string as written back does not parse", utf8(escrito) + "\n" + e.what());
    }
    exige(relido.pairs() == cs.pairs(), "the string as written back reads to other pairs",
          utf8(escrito) + "\nfirst:  " + mostra(cs.pairs()) + "\nreread: " + mostra(relido.pairs()));

    ProviderSettings s;
    try {
        s = ProviderTable::resolve(cs, padrao, modo, QDir::tempPath());
    } catch (const EDatabaseError& e) {
        const std::string erro = e.what();
        for (const std::string& segredo : segredosVisiveis(cs.secrets()))
            exige(!mostraSegredo(erro, segredo), "an error of the provider table shows a password", erro);
        return 0;
    }
    confereConfiguracao(cs, s);
    return 0;
}
