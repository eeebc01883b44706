#include "platform/core/Win1252.h"

#include <array>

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

} // namespace

QString paraQString(std::string_view s) {
    QString r(qsizetype(s.size()), Qt::Uninitialized);
    QChar* d = r.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        d[i] = QChar(decodifica(static_cast<unsigned char>(s[i])));
    return r;
}

std::string paraWin1252(const QString& text) {
    // Straight over the UTF-16 units: a surrogate pair is one character
    // the code page cannot hold, and so is a lone surrogate.
    const qsizetype n = text.size();
    const QChar* d = text.constData();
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

} // namespace zel
