// SPDX-License-Identifier: MIT
// Whether a converter keeps printable ASCII as it is, asked through the
// converter's own calls, so that every platform's converter is asked alike.
#include "shown/code_page.h"

#include <cstring>

bool ConversionKeepsAscii()
{
	char ascii[0x7F - 0x20];
	for (size_t k = 0; k < sizeof ascii; ++k)
		ascii[k] = static_cast<char>(0x20 + k);
	char converted[4 * sizeof ascii];
	const char *in = ascii;
	size_t inLeft = sizeof ascii;
	bool bad = false;
	StartConversion();
	size_t n = ConvertSome(in, inLeft, converted, sizeof converted, bad);
	return !bad && inLeft == 0 && n == sizeof ascii && std::memcmp(ascii, converted, n) == 0;
}
