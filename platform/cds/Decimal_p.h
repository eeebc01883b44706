#pragma once
// Decimal texts and the platform's 34-byte BCD record.
//
// A BCD value is kept as canonical decimal text: an optional "-" (never on
// zero), the integer digits without leading zeros ("0" when there are none),
// and, when there are decimals, "." and at least the field's declared scale
// of them. Decimals beyond the declared scale are dropped only when they are
// zeros: a value is never rounded on its way through a file.

#include "platform/cds/DataPacket.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::decimal {

inline constexpr std::size_t kBcdSize = 34;  // precision, sign and places, 32 bytes of digits
inline constexpr int kMaxDigits = 64;
inline constexpr int kMaxScale = 63;

// The canonical form of a plain decimal ("-"? digits ("." digits)?), with at
// least minScale decimals. False when text is not one, or it needs more than
// kMaxDigits digits or kMaxScale decimals.
bool canonical(std::string_view text, int minScale, std::string& out);

// Decimals of a canonical text.
int scaleOf(std::string_view canonical);

// The precision a value of that field carries: the declared width, widened
// to the digits the value needs.
int precisionFor(const FieldDef& field, std::string_view canonical);

// Reads a BCD record into canonical text; on failure returns why ("a digit
// nibble of 0xC") and leaves out unspecified. nullptr on success.
const char* decodeBcd(const unsigned char* record, int minScale, std::string& out);

// Writes canonical text as a BCD record of that precision. False when it does
// not fit (more digits than the precision, precision over 64).
bool encodeBcd(std::string_view canonical, int precision, unsigned char* record);

} // namespace zel::decimal
