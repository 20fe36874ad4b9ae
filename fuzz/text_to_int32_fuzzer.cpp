// SPDX-License-Identifier: MIT
// TextToInt32 against the same rules written the plainest way: a byte loop
// into a wide integer, checked against the 32-bit limits at the end.
#include "filter/text_to_int32.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

// Gives no value unless the whole text is spaces, at most one sign, then decimal digits or '$'
// with hex digits; a trailing space already rejects it.
static std::optional<std::int32_t> Reference(const std::uint8_t *p, size_t n)
{
	size_t i = 0;
	while (i < n && p[i] == ' ')
		++i;
	bool negative = false;
	if (i < n && (p[i] == '+' || p[i] == '-'))
		negative = p[i++] == '-';
	if (i == n)
		return std::nullopt;
	if (p[i] == '$') {
		++i;
		if (i == n)
			return std::nullopt;
		__int128 value = 0;
		for (; i < n; ++i) {
			int d;
			if (p[i] >= '0' && p[i] <= '9')
				d = p[i] - '0';
			else if (p[i] >= 'a' && p[i] <= 'f')
				d = p[i] - 'a' + 10;
			else if (p[i] >= 'A' && p[i] <= 'F')
				d = p[i] - 'A' + 10;
			else
				return std::nullopt;
			value = value * 16 + d;
			// Checking after each digit keeps value small however many digits follow, and leading
			// zeros cost nothing.
			if (value > 0xFFFFFFFFLL)
				return std::nullopt;
		}
		std::uint32_t pattern = static_cast<std::uint32_t>(value);
		// Hex digits are a 32-bit pattern, so the sign wraps instead of failing: $FFFFFFFF gives
		// -1 and -$FFFFFFFF gives 1.
		if (negative)
			pattern = static_cast<std::uint32_t>(-static_cast<std::int64_t>(pattern));
		return static_cast<std::int32_t>(pattern);
	}
	__int128 value = 0;
	for (; i < n; ++i) {
		if (p[i] < '0' || p[i] > '9')
			return std::nullopt;
		value = value * 10 + (p[i] - '0');
		// Without this cap, up to 255 digits could overflow even the wide integer.
		if (value > 0xFFFFFFFFLL)
			value = 0xFFFFFFFFLL; // anything this large is out of range either way
	}
	if (negative)
		value = -value;
	// Tested after the sign is applied, so -2147483648 passes while 2147483648 is rejected.
	if (value < INT32_MIN || value > INT32_MAX)
		return std::nullopt;
	return static_cast<std::int32_t>(value);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
	// The length must fit the cast to one byte below; Reference gets the same shortened size.
	if (size > 255)
		size = 255;
	BoundedText text{};
	for (size_t i = 0; i < size; ++i)
		text.Bytes[i] = data[i];
	text.Length = static_cast<std::uint8_t>(size);
	std::int32_t value = 0;
	bool converted = TextToInt32(text, value);
	std::optional<std::int32_t> expected = Reference(data, size);
	if (converted != expected.has_value() || (converted && value != *expected))
		std::abort();
	return 0;
}
