// Escaping of text bytes for the decoder's output forms, after their
// conversion to UTF-8. Runs of bytes that need nothing are appended whole.
#include "shown/escape.h"
#include "shown/code_page.h"

#include <cstdint>
#include <cstring>

static const char HexDigits[] = "0123456789ABCDEF";

// How much of the current AppendShown call's allowance is left.
static size_t Allowance;

// Appends what fits in the allowance; the rest of an over-long text is cut.
static void Put(std::string &out, const char *bytes, size_t n)
{
	if (n > Allowance)
		n = Allowance;
	out.append(bytes, n);
	Allowance -= n;
}

// A byte as the four characters \xHH; inside a JSON string the backslash
// itself must be escaped.
static void PutHexByte(std::string &out, unsigned char b, EscapeStyle style)
{
	char text[5] = {'\\', '\\', 'x', HexDigits[b >> 4], HexDigits[b & 15]};
	if (style == EscapeStyle::Json)
		Put(out, text, 5);
	else
		Put(out, text + 1, 4);
}

// The length of the valid UTF-8 sequence of two to four bytes that begins at
// bytes[i], or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
// Sets codePoint to what it encodes.
static size_t Utf8SequenceAt(std::string_view bytes, size_t i, unsigned &codePoint)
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

// The length of the run of printable ASCII (20 to 7E) at the start of bytes,
// eight bytes at a time: subtracting 20 from each byte sets the high bit of
// a byte below 20, adding 1 sets that of 7F, and bytes from 80 have it
// already. A word with any such bit is then looked at byte by byte.
static size_t PrintableAsciiRun(std::string_view bytes)
{
	constexpr std::uint64_t Ones = 0x0101010101010101u, High = 0x8080808080808080u;
	size_t i = 0;
	for (; i + 8 <= bytes.size(); i += 8) {
		std::uint64_t w;
		std::memcpy(&w, bytes.data() + i, 8);
		std::uint64_t below = (w - 0x20 * Ones) & ~w;
		std::uint64_t above = (w + Ones) | w;
		if (((below | above) & High) != 0)
			break;
	}
	while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] < 0x7F)
		++i;
	return i;
}

// True for a byte that goes out as it is in every style.
static bool PassesAsItIs(unsigned char b, EscapeStyle style)
{
	return b >= 0x20 && b < 0x7F && (style == EscapeStyle::Plain || (b != '"' && b != '\\'));
}

// Escapes UTF-8 (or, for Quoted, raw) bytes for the style.
static void PutEscaped(std::string &out, std::string_view bytes, EscapeStyle style)
{
	for (size_t i = 0; i < bytes.size();) {
		size_t run = style == EscapeStyle::Plain ? i + PrintableAsciiRun(bytes.substr(i)) : i;
		while (run < bytes.size() && PassesAsItIs(static_cast<unsigned char>(bytes[run]), style))
			++run;
		Put(out, bytes.data() + i, run - i);
		i = run;
		if (i == bytes.size())
			break;
		unsigned char b = static_cast<unsigned char>(bytes[i]);
		if (b < 0x80) {
			++i;
			if (b == '"' || b == '\\') {
				char pair[2] = {'\\', static_cast<char>(b)};
				Put(out, pair, 2);
			} else if (style == EscapeStyle::Json) {
				char text[6] = {'\\', 'u', '0', '0', HexDigits[b >> 4], HexDigits[b & 15]};
				Put(out, text, 6);
			} else {
				PutHexByte(out, b, style);
			}
			continue;
		}
		unsigned codePoint = 0;
		size_t length = style == EscapeStyle::Quoted ? 0 : Utf8SequenceAt(bytes, i, codePoint);
		// C1 controls are valid UTF-8 but would not show on a line.
		if (length > 0 && (style == EscapeStyle::Json || codePoint >= 0xA0)) {
			Put(out, bytes.data() + i, length);
			i += length;
		} else {
			PutHexByte(out, b, style);
			++i;
		}
	}
}

// Converts what follows the leading ASCII piece by piece; a byte that does
// not convert is shown as \xHH and skipped.
static void PutConverted(std::string &out, std::string_view raw, EscapeStyle style)
{
	char converted[4096];
	const char *in = raw.data();
	size_t inLeft = raw.size();
	StartConversion();
	while (inLeft > 0 && Allowance > 0) {
		bool badByte = false;
		size_t n = ConvertSome(in, inLeft, converted, sizeof converted, badByte);
		PutEscaped(out, std::string_view(converted, n), style);
		// No progress without a bad byte (no room for one character) is
		// treated as one, so that the loop always moves on.
		if (badByte || n == 0) {
			PutHexByte(out, static_cast<unsigned char>(*in), style);
			++in;
			--inLeft;
		}
	}
}

void AppendShown(std::string &out, std::string_view raw, EscapeStyle style)
{
	Allowance = MaxShownLength;
	if (style == EscapeStyle::Quoted) {
		PutEscaped(out, raw, style);
		return;
	}
	// Printable ASCII at the start needs no conversion when the code page
	// keeps it; it cannot be the second byte of a sequence there.
	size_t ascii = CodePageKeepsAscii() ? PrintableAsciiRun(raw) : 0;
	if (style == EscapeStyle::Plain)
		Put(out, raw.data(), ascii);
	else
		PutEscaped(out, raw.substr(0, ascii), style);
	if (ascii < raw.size())
		PutConverted(out, raw.substr(ascii), style);
}

void AppendHostShown(std::string &out, std::string_view bytes, EscapeStyle style)
{
	Allowance = MaxShownLength;
	PutEscaped(out, bytes, style);
}

// Room to move a shown field aside while it is encoded once more.
static char Moved[MaxShownLength];

void PercentEncodeFrom(std::string &out, size_t start, bool (*kept)(unsigned char))
{
	static const char Hex[] = "0123456789ABCDEF";
	size_t first = start;
	while (first < out.size() && kept(static_cast<unsigned char>(out[first])))
		++first;
	if (first == out.size())
		return;
	size_t length = out.size() - first;
	std::memcpy(Moved, out.data() + first, length);
	out.resize(first);
	for (size_t i = 0; i < length; ++i) {
		unsigned char c = static_cast<unsigned char>(Moved[i]);
		if (kept(c)) {
			out += static_cast<char>(c);
		} else {
			char escaped[3] = {'%', Hex[c >> 4], Hex[c & 15]};
			out.append(escaped, 3);
		}
	}
}
