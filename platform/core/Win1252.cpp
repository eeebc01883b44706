#include "platform/core/Win1252.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace zel {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five undefined bytes, which are
// carried through as the C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decodifica(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) {
        char16_t u = kAlto[c - 0x80];
        return u ? u : char16_t(c);
    }
    return char16_t(c);
}

char codifica(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (std::size_t i = 0; i < kAlto.size(); ++i)
        if (kAlto[i] == u)
            return char(0x80 + i);
    if (u >= 0x80 && u <= 0x9F)
        return char(u); // an undefined byte carried through
    return '?';
}

// The text in the locale's own encoding, as UTF-8; empty when iconv does
// not know the encoding or the text is not in it.
std::string localParaUtf8(const char* texto, const char* codificacao) {
    iconv_t cd = ::iconv_open("UTF-8", codificacao);
    if (cd == iconv_t(-1))
        return {};
    std::string entrada = texto;
    std::string saida(entrada.size() * 4 + 4, '\0');
    char* in = entrada.data();
    std::size_t inLeft = entrada.size();
    char* out = saida.data();
    std::size_t outLeft = saida.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    ::iconv_close(cd);
    if (r == std::size_t(-1))
        return {};
    saida.resize(saida.size() - outLeft);
    return saida;
}

} // namespace

QString paraQString(std::string_view s) {
    QString r(qsizetype(s.size()), Qt::Uninitialized);
    QChar* d = r.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        d[i] = QChar(decodifica(static_cast<unsigned char>(s[i])));
    return r;
}

std::string paraWin1252(QStringView text) {
    // Straight over the UTF-16 units: a surrogate pair is one character
    // the code page cannot hold, and so is a lone surrogate. ASCII, by far
    // the most common, is copied as it is.
    const qsizetype n = text.size();
    const QChar* d = text.data();
    std::string r(std::size_t(n), '\0');
    std::size_t o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) {
            r[o++] = char(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        r[o++] = codifica(u);
    }
    r.resize(o);
    return r;
}

std::string win1252ParaUtf8(std::string_view s) {
    return paraQString(s).toStdString();
}

std::string utf8ParaWin1252(std::string_view utf8) {
    return paraWin1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

bool utf8Valido(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !utf8.hasError();
}

QString textoExterno(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? paraQString(bytes) : s;
}

std::string caminhoParaMensagem(std::string_view path) {
    return paraWin1252(textoExterno(path));
}

std::string erroDoSistema(int errnum) {
    // The module puts the host's C locale back; the operator reads the
    // environment's. newlocale copies what it needs: the text stays valid
    // until freelocale.
    locale_t local = ::newlocale(LC_ALL_MASK, "", locale_t(0));
    if (local == locale_t(0))
        return std::strerror(errnum); // a locale that is not installed: C's texts
    std::string texto = ::strerror_l(errnum, local);
    const char* codificacao = ::nl_langinfo_l(CODESET, local);
    std::string utf8 = localParaUtf8(texto.c_str(), codificacao && *codificacao ? codificacao : "UTF-8");
    ::freelocale(local);
    return utf8.empty() && !texto.empty() ? caminhoParaMensagem(texto) : utf8ParaWin1252(utf8);
}

} // namespace zel
