// SPDX-License-Identifier: MIT
// What every platform's converter is asked through its own calls: a short
// text converted whole, and whether printable ASCII stays as it is.
#include "shown/code_page.h"

#include <cstring>

bool ConvertWhole(std::string_view raw, char *out, size_t outSize, size_t &length)
{
	const char *in = raw.data();
	size_t inLeft = raw.size();
	length = 0;
	StartConversion();
	while (inLeft > 0) {
		const char *before = in;
		bool bad = false;
		size_t n = ConvertSome(in, inLeft, out + length, outSize - length, bad);
		length += n;
		if (bad || (n == 0 && in == before))
			return false;
	}
	for (size_t n; length < outSize && (n = ConvertRest(out + length, outSize - length)) > 0;)
		length += n;
	return true;
}

bool ConversionKeepsAscii()
{
	char ascii[0x7F - 0x20];
	for (size_t k = 0; k < sizeof ascii; ++k)
		ascii[k] = static_cast<char>(0x20 + k);
	char converted[4 * sizeof ascii];
	size_t n = 0;
	return ConvertWhole(std::string_view(ascii, sizeof ascii), converted, sizeof converted, n) &&
	       n == sizeof ascii && std::memcmp(ascii, converted, n) == 0;
}
