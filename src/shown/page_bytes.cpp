// SPDX-License-Identifier: MIT
// The code page's single bytes, each converted once on its own. Printable
// ASCII and the ASCII controls need no converter where the page keeps ASCII;
// the bytes from 80 on take one conversion each, the first time a caller
// asks.
#include "shown/page_bytes.h"
#include "shown/code_page.h"

static bool Learnt;
static unsigned Alone[256];
static bool ShownAsItself[256];
static bool LongCharacters;
static unsigned Generation = 1;

void ForgetPageBytes()
{
	Learnt = false;
	++Generation;
}

unsigned PageBytesGeneration()
{
	return Generation;
}

// The code point of the UTF-8 that one byte gave, when it is exactly one
// character; NoCodePoint otherwise.
static unsigned OneCodePoint(const char *utf8, size_t n)
{
	unsigned char b = static_cast<unsigned char>(utf8[0]);
	size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
	if (n == 0 || length != n)
		return NoCodePoint;
	unsigned cp = length == 1 ? b : b & (0x7Fu >> length);
	for (size_t k = 1; k < length; ++k)
		cp = cp << 6 | (static_cast<unsigned char>(utf8[k]) & 0x3Fu);
	return cp;
}

// Converts one byte on its own, from the page's initial state.
static unsigned ConvertAlone(unsigned char b)
{
	char byte = static_cast<char>(b);
	const char *in = &byte;
	size_t inLeft = 1;
	char converted[16];
	bool bad = false;
	StartConversion();
	size_t n = ConvertSome(in, inLeft, converted, sizeof converted, bad);
	if (bad || inLeft != 0)
		return NoCodePoint;
	size_t rest = ConvertRest(converted + n, sizeof converted - n);
	return OneCodePoint(converted, n + rest);
}

static void Learn()
{
	bool keepsAscii = CodePageKeepsAscii();
	LongCharacters = false;
	for (unsigned b = 0; b < 256; ++b) {
		unsigned cp = keepsAscii && b < 0x80 ? b : ConvertAlone(static_cast<unsigned char>(b));
		Alone[b] = cp;
		bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
		ShownAsItself[b] = control && !(b < 0x80 && cp == b);
		if (b >= 0x80 && cp == NoCodePoint)
			LongCharacters = true;
	}
	Learnt = true;
}

unsigned PageByteAlone(unsigned char b)
{
	if (!Learnt)
		Learn();
	return Alone[b];
}

bool PageByteShownAsItself(unsigned char b)
{
	if (!Learnt)
		Learn();
	return ShownAsItself[b];
}

bool PageHasLongCharacters()
{
	if (!Learnt)
		Learn();
	return LongCharacters;
}
