// SPDX-License-Identifier: MIT
// Case without a locale: ASCII letters, and the letters of Latin-1, Latin
// Extended-A, Greek and Cyrillic where the code page has them, each folded
// to its lower-case partner.
#include "shown/name_case.h"
#include "shown/code_page.h"
#include "shown/page_bytes.h"
#include "shown/utf8.h"

#include <algorithm>

// Whether a code point is a letter the code page can write, for the code
// points that can have a case partner (below U+0500).
static constexpr unsigned CasedRange = 0x500;
static bool InCodePage[CasedRange];

// The first bytes of the code page's characters that take the byte after
// them whole, even a 5C.
static bool TakesNextByte[256];

// Whether 5C and 2F are the page's backslash and slash: in a page that does
// not keep ASCII (EBCDIC, UTF-16) they are other characters, or halves of
// them, and a name is one part.
static bool SeparatorsAreAscii;

// The page the tables above were learnt for: its generation of page bytes.
static unsigned LearntFor;

static void LearnNameLetters();

static void Learnt()
{
	if (LearntFor != PageBytesGeneration())
		LearnNameLetters();
}

// The lower-case partner of an upper-case letter from Latin-1, Latin
// Extended-A, Greek and Cyrillic; any other code point as it is. Every
// partner takes as many UTF-8 bytes as its letter, so that names that differ
// only in case have the same length.
static unsigned SimpleLower(unsigned cp)
{
	if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
	    (cp >= 0x410 && cp <= 0x42F))
		return cp + 0x20;
	if ((cp >= 0x100 && cp <= 0x137 && cp != 0x130) || (cp >= 0x14A && cp <= 0x177))
		return cp | 1; // an even upper case, the odd lower case after it
	if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
		return cp + (cp & 1); // an odd upper case, the even lower case after it
	if (cp == 0x178)
		return 0xFF;
	if (cp == 0x386)
		return 0x3AC;
	if (cp >= 0x388 && cp <= 0x38A)
		return cp + 0x25;
	if (cp == 0x38C)
		return 0x3CC;
	if (cp == 0x38E || cp == 0x38F)
		return cp + 0x3F;
	if (cp >= 0x400 && cp <= 0x40F)
		return cp + 0x50;
	return cp;
}

// The code point as compared without regard to case: ASCII letters and the
// code page's own letters folded to lower case.
static unsigned Folded(unsigned cp)
{
	if (cp >= 'A' && cp <= 'Z')
		return cp + 0x20;
	if (cp >= 0x80 && cp < CasedRange && InCodePage[cp])
		return SimpleLower(cp);
	return cp;
}

// The code point of the UTF-8 sequence at s[i], advancing i. A byte that
// begins no valid sequence stands for itself, above every code point.
static unsigned NextCodePoint(std::string_view s, size_t &i)
{
	unsigned char b = static_cast<unsigned char>(s[i]);
	unsigned cp = b;
	size_t length = b < 0x80 ? 1 : Utf8SequenceAt(s, i, cp);
	if (length == 0) {
		++i;
		return 0x110000 + b;
	}
	i += length;
	return cp;
}

bool EqualButCase(std::string_view a, std::string_view b)
{
	Learnt();
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size()) {
		if (Folded(NextCodePoint(a, i)) != Folded(NextCodePoint(b, j)))
			return false;
	}
	return i == a.size() && j == b.size();
}

// FNV-1a over the folded code points.
std::uint64_t FoldedHash(std::string_view name)
{
	Learnt();
	std::uint64_t h = 14695981039346656037u;
	for (size_t i = 0; i < name.size();)
		h = (h ^ Folded(NextCodePoint(name, i))) * 1099511628211u;
	return h;
}

std::uint64_t BytesHash(std::string_view bytes)
{
	std::uint64_t h = 14695981039346656037u;
	for (char c : bytes)
		h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
	return h;
}

// Whether the pair of b and a 5C converts to one character.
static bool PairWithSeparatorIsOne(unsigned char b)
{
	char pair[2] = {static_cast<char>(b), '\\'};
	char converted[16];
	size_t n = 0, i = 0;
	if (!ConvertWhole(std::string_view(pair, 2), converted, sizeof converted, n) || n == 0)
		return false;
	NextCodePoint(std::string_view(converted, n), i);
	return i == n;
}

// A page of single bytes has the letters its bytes convert to. A page with
// characters of two bytes or more (Shift-JIS, GBK, Big5, EUC, UTF-8) writes
// Greek, Cyrillic and Latin letters in those, too many to learn byte pair by
// byte pair at every start: it may hold any letter. Only a byte that does
// not stand alone can begin a pair that takes a 5C.
static void LearnNameLetters()
{
	LearntFor = PageBytesGeneration();
	const PageBytes &page = LearntPageBytes();
	bool longCharacters = page.LongCharacters;
	SeparatorsAreAscii = CodePageKeepsAscii();
	std::fill(InCodePage, InCodePage + CasedRange, longCharacters);
	std::fill(TakesNextByte, TakesNextByte + 256, false);
	for (unsigned b = 0x80; b <= 0xFF; ++b) {
		unsigned char byte = static_cast<unsigned char>(b);
		unsigned cp = page.Alone[byte];
		if (cp != NoCodePoint && cp < CasedRange)
			InCodePage[cp] = true;
		if (longCharacters && cp == NoCodePoint)
			TakesNextByte[b] = PairWithSeparatorIsOne(byte);
	}
}

size_t FindSeparator(std::string_view raw, size_t from)
{
	Learnt();
	if (!SeparatorsAreAscii)
		return std::string_view::npos;
	size_t i = from;
	while (i < raw.size()) {
		unsigned char b = static_cast<unsigned char>(raw[i]);
		if (b == '\\' || b == '/')
			return i;
		i += TakesNextByte[b] ? 2 : 1;
	}
	return std::string_view::npos;
}
