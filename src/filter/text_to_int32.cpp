// SPDX-License-Identifier: MIT
// The line-number conversion: decimal or "$" hexadecimal, exact 32-bit rules.
#include "filter/text_to_int32.h"

#include <bit>
#include <cstring>

// The value of one hexadecimal digit, or -1.
static int HexDigit(std::uint8_t b)
{
	if (b >= '0' && b <= '9')
		return b - '0';
	if (b >= 'A' && b <= 'F')
		return b - 'A' + 10;
	if (b >= 'a' && b <= 'f')
		return b - 'a' + 10;
	return -1;
}

// Leading spaces, one sign, then "$" and 1 or more hex digits forming a 32-bit
// pattern, or 1 or more decimal digits within the signed 32-bit range; any
// other byte anywhere, or nothing where a digit must be, and the text does not
// convert.
bool TextToInt32(const BoundedText &text, std::int32_t &value)
{
	return TextToInt32(text.Bytes, text.Length, value);
}

// A decimal magnitude is summed in 64 bits and checked against the limit
// after every digit: it cannot wrap before it passes the limit, and the first
// digit that passes it stops the conversion.
bool TextToInt32(const std::uint8_t *bytes, int length, std::int32_t &value)
{
	// The common case first: one to nine decimal digits and nothing else. No
	// space, sign or "$" to look at, and nine digits stay below 2^31 - 1, so
	// no limit check either. Any other byte leaves it to the general steps.
	if (length >= 1 && length <= 9) {
		std::uint32_t sum = 0;
		int k = 0;
		for (; k < length; ++k) {
			unsigned d = bytes[k] - 48u; // '0'; wraps for bytes below it
			if (d > 9)
				break;
			sum = sum * 10 + d;
		}
		if (k == length) {
			value = static_cast<std::int32_t>(sum);
			return true;
		}
	}
	int i = 0;
	const int n = length;
	while (i < n && bytes[i] == ' ')
		++i;
	bool negative = false;
	if (i < n && (bytes[i] == '+' || bytes[i] == '-')) {
		negative = bytes[i] == '-';
		++i;
	}
	if (i == n)
		return false;

	std::uint32_t magnitude = 0;
	if (bytes[i] == '$') {
		++i;
		if (i == n)
			return false;
		for (; i < n; ++i) {
			int d = HexDigit(bytes[i]);
			if (d < 0 || magnitude > 0x0FFF'FFFFu)
				return false;
			magnitude = magnitude << 4 | static_cast<std::uint32_t>(d);
		}
	} else {
		const std::uint64_t limit = negative ? 0x8000'0000u : 0x7FFF'FFFFu;
		std::uint64_t sum = 0;
		for (; i < n; ++i) {
			unsigned d = bytes[i] - 48u; // '0'; wraps for bytes below it
			if (d > 9)
				return false;
			sum = sum * 10 + d;
			if (sum > limit)
				return false;
		}
		magnitude = static_cast<std::uint32_t>(sum);
	}
	// A hex pattern is negated modulo 2^32; a decimal one is within range.
	value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
	return true;
}

// The run's bytes are loaded as one 64-bit number, the first byte lowest,
// and shifted up so that the bytes behind the run drop out and zero bytes
// come in below the first. Each byte minus '0' is a digit exactly when it is
// below 10: its high bit is then clear both in it and in it plus 0x76, and
// the lowest byte that is no digit sets one of the two with no carry from
// below. The digits, the first of them the most significant, are then joined
// in pairs, fours and eights, each step one multiplication that adds ten,
// a hundred or ten thousand times each lower part to the part above it; the
// zero bytes in front add nothing. Eight digits stay below 2^31 - 1, so no
// limit is checked.
bool TextToInt32ReadingAhead(const std::uint8_t *bytes, int length, std::int32_t &value)
{
	static_assert(std::endian::native == std::endian::little);
	if (length < 1 || length > 8)
		return TextToInt32(bytes, length, value);
	std::uint64_t word;
	std::memcpy(&word, bytes, sizeof word);
	const int shift = (8 - length) * 8;
	const std::uint64_t live = ~std::uint64_t{0} << shift;
	const std::uint64_t digits = (word << shift) - (0x3030'3030'3030'3030u & live);
	const std::uint64_t above = digits + (0x7676'7676'7676'7676u & live);
	if (((digits | above) & 0x8080'8080'8080'8080u) != 0)
		return TextToInt32(bytes, length, value);
	std::uint64_t sum = (digits * (1 + (10u << 8)) >> 8) & 0x00FF'00FF'00FF'00FFu;
	sum = (sum * (1 + (100u << 16)) >> 16) & 0x0000'FFFF'0000'FFFFu;
	sum = sum * (1 + (std::uint64_t{10000} << 32)) >> 32;
	value = static_cast<std::int32_t>(sum);
	return true;
}
