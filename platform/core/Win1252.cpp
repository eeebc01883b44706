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
constexpr std::array<char16_t, 32> kHighHalf = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decodeByte(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) {
        char16_t u = kHighHalf[c - 0x80];
        return u ? u : char16_t(c);
    }
    return char16_t(c);
}

char encode(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == u)
            return char(0x80 + i);
    if (u >= 0x80 && u <= 0x9F)
        return char(u); // an undefined byte carried through
    return '?';
}

// The text in the locale's own encoding, as UTF-8; empty when iconv does
// not know the encoding or the text is not in it.
std::string localeToUtf8(const char* localText, const char* charset) {
    iconv_t cd = ::iconv_open("UTF-8", charset);
    if (cd == iconv_t(-1))
        return {};
    std::string input = localText;
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    ::iconv_close(cd);
    if (r == std::size_t(-1))
        return {};
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace

QString toQString(std::string_view s) {
    QString r(qsizetype(s.size()), Qt::Uninitialized);
    QChar* d = r.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        d[i] = QChar(decodeByte(static_cast<unsigned char>(s[i])));
    return r;
}

std::string toWin1252(QStringView text) {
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
        r[o++] = encode(u);
    }
    r.resize(o);
    return r;
}

std::string win1252ToUtf8(std::string_view s) {
    return toQString(s).toStdString();
}

std::string utf8ToWin1252(std::string_view utf8) {
    return toWin1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

bool isValidUtf8(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !utf8.hasError();
}

QString externalText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? toQString(bytes) : s;
}

std::string pathForMessage(std::string_view path) {
    return toWin1252(externalText(path));
}

std::string systemErrorText(int errnum) {
    // The module puts the host's C locale back; the operator reads the
    // environment's. newlocale copies what it needs: the text stays valid
    // until freelocale.
    locale_t local = ::newlocale(LC_ALL_MASK, "", locale_t(0));
    if (local == locale_t(0))
        return std::strerror(errnum); // a locale that is not installed: C's texts
    std::string localText = ::strerror_l(errnum, local);
    const char* charset = ::nl_langinfo_l(CODESET, local);
    std::string utf8 = localeToUtf8(localText.c_str(), charset && *charset ? charset : "UTF-8");
    ::freelocale(local);
    return utf8.empty() && !localText.empty() ? pathForMessage(localText) : utf8ToWin1252(utf8);
}

} // namespace zel
