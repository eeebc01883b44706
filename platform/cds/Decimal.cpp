/*
 * Brings decimal texts to one canonical spelling and moves that spelling into and out of BCD
 * records. canonical() is the gate: decodeBcd() builds a raw text from the nibbles and passes it
 * through there, while scaleOf(), precisionFor() and encodeBcd() expect a text already in that
 * form and do not check it again. Failure is reported by the return value, a bool or a reason
 * text, and no state is kept between calls.
 */
#include "platform/cds/Decimal_p.h"

#include <algorithm>
#include <cstring>

namespace zel::decimal {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

// Splits the text into index ranges, trims those, and writes out only once every check has passed,
// so a false result leaves out untouched. With minScale 2, "-007.500" gives "-7.50" and "7" gives
// "7.00". t must not view out's own buffer, which is cleared before the digits are copied.
bool canonical(std::string_view t, int minScale, std::string& out) {
    if (minScale < 0 || minScale > kMaxScale)
        return false;
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (negative)
        ++i;
    std::size_t intBegin = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i, fracEnd = i;
    if (i < t.size() && t[i] == '.') {
        fracBegin = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        fracEnd = i;
    }
    if (i != t.size() || (intEnd == intBegin && fracEnd == fracBegin))
        return false;
    while (intBegin < intEnd && t[intBegin] == '0')
        ++intBegin;
    // Stops at the first nonzero decimal even above minScale: with minScale 1, "1.2300" keeps
    // "1.23".
    while (fracEnd - fracBegin > std::size_t(minScale) && t[fracEnd - 1] == '0')
        --fracEnd;
    const std::size_t intLen = intEnd - intBegin;
    const std::size_t fracLen = fracEnd - fracBegin;
    const std::size_t scale = std::max(fracLen, std::size_t(minScale));
    // Tested after trimming, so redundant zeros do not count against the limits, but the zeros
    // added to reach minScale do.
    if (scale > std::size_t(kMaxScale) || intLen + scale > std::size_t(kMaxDigits))
        return false;
    // A zero loses its minus sign: "-0.00" comes out as "0.00".
    const bool zero = intLen == 0 && std::all_of(t.begin() + std::ptrdiff_t(fracBegin),
                                                 t.begin() + std::ptrdiff_t(fracEnd),
                                                 [](char c) { return c == '0'; });
    out.clear();
    if (negative && !zero)
        out.push_back('-');
    if (intLen == 0)
        out.push_back('0');
    else
        out.append(t.substr(intBegin, intLen));
    if (scale > 0) {
        out.push_back('.');
        out.append(t.substr(fracBegin, fracLen));
        out.append(scale - fracLen, '0');
    }
    return true;
}

int scaleOf(std::string_view c) {
    const auto dot = c.find('.');
    return dot == std::string_view::npos ? 0 : int(c.size() - dot - 1);
}

int precisionFor(const FieldDef& field, std::string_view c) {
    if (!c.empty() && c.front() == '-')
        c.remove_prefix(1);
    const auto dot = c.find('.');
    const std::string_view whole = c.substr(0, dot);
    // The lone "0" before the point takes no digit place: "0.25" needs precision 2, not 3.
    const int intDigits = whole == "0" ? 0 : int(whole.size());
    const int needed = std::max(1, intDigits + scaleOf(c));
    return std::max(std::clamp(field.width, 0, kMaxDigits), needed);
}

const char* decodeBcd(const unsigned char* r, int minScale, std::string& out) {
    const int precision = r[0];
    if (precision > kMaxDigits)
        return "a precision over 64 digits";
    if (r[1] & 0x40)
        return "the special-value bit set";
    const bool negative = r[1] & 0x80;
    const int places = r[1] & 0x3F;
    char digits[kMaxDigits];
    for (int i = 0; i < precision; ++i) {
        const unsigned char b = r[2 + i / 2];
        // Two digits share a byte, the earlier one in the high nibble.
        const int nibble = (i % 2 == 0) ? b >> 4 : b & 0x0F;
        if (nibble > 9)
            return "a digit nibble over 9";
        digits[i] = char('0' + nibble);
    }
    std::string text;
    text.reserve(std::size_t(precision + places) + 3);
    if (negative)
        text.push_back('-');
    // All digits are decimals here, with zeros filling the gap after the point: digits 25 with 3
    // places give "0.025".
    if (places >= precision) {
        text += "0.";
        text.append(std::size_t(places - precision), '0');
        text.append(digits, std::size_t(precision));
        if (places == 0)
            text.pop_back(); // precision 0, no places: the value zero, "0."
    } else {
        text.append(digits, std::size_t(precision - places));
        if (places > 0) {
            text.push_back('.');
            text.append(digits + (precision - places), std::size_t(places));
        }
    }
    if (!canonical(text, minScale, out))
        return "more digits than the field can hold";
    return nullptr;
}

bool encodeBcd(std::string_view c, int precision, unsigned char* r) {
    std::memset(r, 0, kBcdSize);
    const bool negative = !c.empty() && c.front() == '-';
    char digits[kMaxDigits + 2];
    int n = 0;
    for (char ch : c) {
        if (!isDigit(ch))
            continue;
        // This also skips zeros after the point: "0.05" leaves n at 1, and the scale with the zero
        // padding restores its place.
        if (n == 0 && ch == '0')
            continue; // leading zeros take no place
        if (n == kMaxDigits + 1)
            return false;
        digits[n++] = ch;
    }
    const int scale = scaleOf(c);
    // n is at least 0, so a negative precision is refused here too.
    if (precision > kMaxDigits || scale > kMaxScale || n > precision || scale > precision)
        return false;
    r[0] = static_cast<unsigned char>(precision);
    r[1] = static_cast<unsigned char>(scale | (negative ? 0x80 : 0));
    // Digits are right-aligned in the precision. "1.5" at precision 4 has pad 2, fills positions 2
    // and 3, and makes r[3] 0x15. The nibbles are OR-ed in, which relies on the record having been
    // zeroed first.
    const int pad = precision - n;
    for (int i = 0; i < n; ++i) {
        const int at = pad + i;
        const unsigned char nibble = static_cast<unsigned char>(digits[i] - '0');
        r[2 + at / 2] |= (at % 2 == 0) ? static_cast<unsigned char>(nibble << 4) : nibble;
    }
    return true;
}

} // namespace zel::decimal
