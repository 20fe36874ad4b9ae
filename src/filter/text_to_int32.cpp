// The line-number conversion: decimal or "$" hexadecimal, exact 32-bit rules.
#include "filter/text_to_int32.h"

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
	int i = 0;
	const int n = text.Length;
	while (i < n && text.Bytes[i] == ' ')
		++i;
	bool negative = false;
	if (i < n && (text.Bytes[i] == '+' || text.Bytes[i] == '-')) {
		negative = text.Bytes[i] == '-';
		++i;
	}
	if (i == n)
		return false;

	std::uint32_t magnitude = 0;
	if (text.Bytes[i] == '$') {
		++i;
		if (i == n)
			return false;
		for (; i < n; ++i) {
			int d = HexDigit(text.Bytes[i]);
			if (d < 0 || magnitude > 0x0FFF'FFFFu)
				return false;
			magnitude = magnitude << 4 | static_cast<std::uint32_t>(d);
		}
	} else {
		const std::uint32_t limit = negative ? 0x8000'0000u : 0x7FFF'FFFFu;
		for (; i < n; ++i) {
			std::uint8_t b = text.Bytes[i];
			if (b < '0' || b > '9')
				return false;
			std::uint32_t d = b - '0';
			if (magnitude > (limit - d) / 10)
				return false;
			magnitude = magnitude * 10 + d;
		}
	}
	// A hex pattern is negated modulo 2^32; a decimal one is within range.
	value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
	return true;
}
