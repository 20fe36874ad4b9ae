// SPDX-License-Identifier: MIT
// The code page's single bytes, each converted once on its own. Printable
// ASCII and the ASCII controls need no converter where the page keeps ASCII;
// the bytes from 80 on take one conversion each, the first time a caller
// asks.
#include "shown/page_bytes.h"
#include "shown/code_page.h"
#include "shown/utf8.h"

static bool Learnt;
static PageBytes Bytes;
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

// Converts one byte on its own, from the page's initial state: the code
// point, when it gives exactly one character.
static unsigned ConvertAlone(unsigned char b)
{
	char byte = static_cast<char>(b);
	char converted[16];
	size_t n = 0;
	if (!ConvertWhole(std::string_view(&byte, 1), converted, sizeof converted, n) || n == 0)
		return NoCodePoint;
	unsigned cp = static_cast<unsigned char>(converted[0]);
	if (n == 1 && cp < 0x80)
		return cp;
	return Utf8SequenceAt(std::string_view(converted, n), 0, cp) == n ? cp : NoCodePoint;
}

static void Learn()
{
	bool keepsAscii = CodePageKeepsAscii();
	Bytes.LongCharacters = false;
	for (unsigned b = 0; b < 256; ++b) {
		unsigned cp = keepsAscii && b < 0x80 ? b : ConvertAlone(static_cast<unsigned char>(b));
		Bytes.Alone[b] = cp;
		bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
		Bytes.ShownAsItself[b] = control && !(b < 0x80 && cp == b);
		if (b >= 0x80 && cp == NoCodePoint)
			Bytes.LongCharacters = true;
	}
	Learnt = true;
}

const PageBytes &LearntPageBytes()
{
	if (!Learnt)
		Learn();
	return Bytes;
}
