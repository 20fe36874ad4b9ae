// SPDX-License-Identifier: MIT
// Reading UTF-8, strictly: what escaping keeps as text, what a code page's
// byte converts to, and what a name's letters are, all read alike.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence of two to four bytes that begins at
// bytes[i], or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
// Sets codePoint to what it encodes.
inline size_t Utf8SequenceAt(std::string_view bytes, size_t i, unsigned &codePoint)
{
	unsigned char b = static_cast<unsigned char>(bytes[i]);
	size_t length;
	unsigned min;
	if (b >= 0xC2 && b <= 0xDF) {
		length = 2;
		codePoint = b & 0x1Fu;
		min = 0x80;
	} else if (b >= 0xE0 && b <= 0xEF) {
		length = 3;
		codePoint = b & 0x0Fu;
		min = 0x800;
	} else if (b >= 0xF0 && b <= 0xF4) {
		length = 4;
		codePoint = b & 0x07u;
		min = 0x10000;
	} else {
		return 0;
	}
	if (i + length > bytes.size())
		return 0;
	for (size_t k = 1; k < length; ++k) {
		unsigned char c = static_cast<unsigned char>(bytes[i + k]);
		if ((c & 0xC0) != 0x80)
			return 0;
		codePoint = codePoint << 6 | (c & 0x3Fu);
	}
	if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
		return 0;
	return length;
}
