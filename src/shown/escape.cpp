// SPDX-License-Identifier: MIT
// Escaping of text bytes for the output forms, after their conversion to
// UTF-8. Runs of bytes that need nothing are appended whole; everything goes
// through Append, which writes the program's buffer out when it is full, so
// that no text is ever cut and nothing grows.
#include "shown/escape.h"
#include "shown/code_page.h"
#include "shown/page_bytes.h"
#include "shown/utf8.h"

#include <cstdint>
#include <cstring>

static const char HexDigits[] = "0123456789ABCDEF";

// The program's output buffer, the most it holds before it is written out,
// and how it is written out.
static std::string *Buffer;
static size_t Limit;
static void (*WriteOut)();
static unsigned long WriteOuts;

void ShowInto(std::string &out, size_t limit, void (*writeOut)())
{
	out.reserve(limit + ShownWordsRoom);
	Buffer = &out;
	Limit = limit;
	WriteOut = writeOut;
}

// Appends n bytes; the program's buffer is written out each time it holds
// Limit bytes, so a long run goes out in pieces.
static void Append(std::string &out, const char *bytes, size_t n)
{
	if (&out != Buffer || WriteOut == nullptr) {
		out.append(bytes, n);
		return;
	}
	while (n > 0) {
		if (out.size() >= Limit) {
			WriteOut();
			++WriteOuts;
		}
		size_t room = out.size() < Limit ? Limit - out.size() : 0;
		size_t piece = n < room ? n : room;
		out.append(bytes, piece);
		bytes += piece;
		n -= piece;
	}
}

// Where the bytes of one field go: the string, the style, the percent step.
struct Field {
	std::string &Out;
	EscapeStyle Style;
	PercentKept Kept; // null: no percent step
};

// Appends bytes that have been shown, through the percent step if there is one.
static void Put(const Field &field, const char *bytes, size_t n)
{
	if (field.Kept == nullptr) {
		Append(field.Out, bytes, n);
		return;
	}
	size_t i = 0;
	while (i < n) {
		size_t run = i;
		while (run < n && field.Kept(static_cast<unsigned char>(bytes[run])))
			++run;
		Append(field.Out, bytes + i, run - i);
		i = run;
		if (i == n)
			break;
		unsigned char c = static_cast<unsigned char>(bytes[i++]);
		char escaped[3] = {'%', HexDigits[c >> 4], HexDigits[c & 15]};
		Append(field.Out, escaped, 3);
	}
}

// A byte as the four characters \xHH; inside a JSON string the backslash
// itself must be escaped. In a URI the byte is percent-encoded as itself,
// past the percent step, which would encode the '%' again.
static void PutHexByte(const Field &field, unsigned char b)
{
	char text[5] = {'\\', '\\', 'x', HexDigits[b >> 4], HexDigits[b & 15]};
	if (field.Style == EscapeStyle::Uri) {
		char escaped[3] = {'%', HexDigits[b >> 4], HexDigits[b & 15]};
		Append(field.Out, escaped, 3);
	} else if (field.Style == EscapeStyle::Json)
		Put(field, text, 5);
	else
		Put(field, text + 1, 4);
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

// Shows one ASCII byte that does not pass as it is.
static void PutAsciiEscaped(const Field &field, unsigned char b)
{
	if (b == '"' || b == '\\') {
		char pair[2] = {'\\', static_cast<char>(b)};
		Put(field, pair, 2);
	} else if (field.Style == EscapeStyle::Json) {
		char text[6] = {'\\', 'u', '0', '0', HexDigits[b >> 4], HexDigits[b & 15]};
		Put(field, text, 6);
	} else if ((b == '\r' || b == '\n') && field.Kept != nullptr && !field.Kept(b)) {
		char itself = static_cast<char>(b);
		Put(field, &itself, 1);
	} else {
		PutHexByte(field, b);
	}
}

// Escapes UTF-8 (or, for Quoted, raw) bytes for the style. A URI's piece
// needs nothing here: its percent step encodes what it does not keep.
static void PutEscaped(const Field &field, std::string_view bytes)
{
	if (field.Style == EscapeStyle::Uri) {
		Put(field, bytes.data(), bytes.size());
		return;
	}
	for (size_t i = 0; i < bytes.size();) {
		size_t run = field.Style == EscapeStyle::Plain ? i + PrintableAsciiRun(bytes.substr(i)) : i;
		while (run < bytes.size() &&
		       PassesAsItIs(static_cast<unsigned char>(bytes[run]), field.Style))
			++run;
		Put(field, bytes.data() + i, run - i);
		i = run;
		if (i == bytes.size())
			break;
		unsigned char b = static_cast<unsigned char>(bytes[i]);
		if (b < 0x80) {
			PutAsciiEscaped(field, b);
			++i;
			continue;
		}
		unsigned codePoint = 0;
		size_t length = field.Style == EscapeStyle::Quoted ? 0 : Utf8SequenceAt(bytes, i, codePoint);
		// C1 controls are valid UTF-8 but would not show on a line.
		if (length > 0 && (field.Style == EscapeStyle::Json || codePoint >= 0xA0)) {
			Put(field, bytes.data() + i, length);
			i += length;
		} else {
			PutHexByte(field, b);
			++i;
		}
	}
}

// The room for one piece of converted text, and the most input given for it:
// no code page gives more than 12 UTF-8 bytes for one byte (TSCII), so a
// piece's characters always fit. Some converters lose characters when the
// room runs out between the characters of one byte; here it never does.
static constexpr size_t ConvertedRoom = 4096;
static constexpr size_t PieceBytes = ConvertedRoom / 16;

// Where the next byte that a line shows as the stream's byte stands in raw,
// from a character's start on; raw.size() when there is none. The bytes
// after a first byte that does not convert on its own are stepped over in
// pairs, so that the second byte of a two-byte character is never taken for
// one.
static size_t NextByteShownAsItself(std::string_view raw, size_t from)
{
	const PageBytes &page = LearntPageBytes();
	size_t i = from;
	while (i < raw.size()) {
		unsigned char b = static_cast<unsigned char>(raw[i]);
		if (page.ShownAsItself[b])
			return i;
		i += page.LongCharacters && b >= 0x80 && page.Alone[b] == NoCodePoint ? 2 : 1;
	}
	return raw.size();
}

// Shows a byte that the page makes a control character as the stream's
// byte; a CR or LF that the percent step encodes goes to it as itself.
static void PutByteAsItself(const Field &field, unsigned char b)
{
	unsigned cp = LearntPageBytes().Alone[b];
	if ((cp == '\r' || cp == '\n') && field.Kept != nullptr &&
	    !field.Kept(static_cast<unsigned char>(cp))) {
		char itself = static_cast<char>(cp);
		Put(field, &itself, 1);
		return;
	}
	PutHexByte(field, b);
}

// Converts raw piece by piece into a buffer of its own and shows each piece,
// then what the converter held back; a byte that does not convert is shown
// as \xHH and skipped. The converter writes whole characters only, so no
// piece ends inside one. On a line, a piece also ends before a byte that is
// shown as itself, and the conversion goes on after it in the same state.
static void PutConverted(const Field &field, std::string_view raw)
{
	char converted[ConvertedRoom];
	bool onLine = field.Style == EscapeStyle::Plain || field.Style == EscapeStyle::PlainBetweenQuotes;
	size_t asItself = onLine ? NextByteShownAsItself(raw, 0) : raw.size();
	size_t at = 0;
	StartConversion();
	while (at < raw.size()) {
		if (at == asItself) {
			PutByteAsItself(field, static_cast<unsigned char>(raw[at]));
			asItself = NextByteShownAsItself(raw, ++at);
			continue;
		}
		size_t piece = asItself - at < PieceBytes ? asItself - at : PieceBytes;
		const char *in = raw.data() + at;
		size_t pieceLeft = piece;
		bool badByte = false;
		size_t n = ConvertSome(in, pieceLeft, converted, sizeof converted, badByte);
		size_t taken = piece - pieceLeft;
		PutEscaped(field, std::string_view(converted, n));
		// A stop inside a piece that ends before the text does may be a
		// sequence the piece's end cut: the next piece begins with it. A
		// converter that neither took nor gave anything is treated as stopped
		// at a bad byte, so that the loop always moves on.
		bool cutByPiece = badByte && taken > 0 && at + piece < raw.size();
		bool stuck = n == 0 && taken == 0;
		at += taken;
		if (at < raw.size() && at != asItself && !cutByPiece && (badByte || stuck)) {
			PutHexByte(field, static_cast<unsigned char>(raw[at]));
			++at;
		}
	}
	for (size_t n; (n = ConvertRest(converted, sizeof converted)) > 0;)
		PutEscaped(field, std::string_view(converted, n));
}

unsigned long ShownWriteOuts()
{
	return WriteOuts;
}

void AppendShown(std::string &out, std::string_view raw, EscapeStyle style, PercentKept kept)
{
	Field field = {out, style, kept};
	if (style == EscapeStyle::Quoted) {
		PutEscaped(field, raw);
		return;
	}
	// Printable ASCII at the start needs no conversion when the code page
	// keeps it; it cannot be the second byte of a sequence there.
	size_t ascii = CodePageKeepsAscii() ? PrintableAsciiRun(raw) : 0;
	if (style == EscapeStyle::Plain)
		Put(field, raw.data(), ascii);
	else
		PutEscaped(field, raw.substr(0, ascii));
	if (ascii < raw.size())
		PutConverted(field, raw.substr(ascii));
}

void AppendHostShown(std::string &out, std::string_view bytes, EscapeStyle style, PercentKept kept)
{
	PutEscaped(Field{out, style, kept}, bytes);
}

void AppendWords(std::string &out, std::string_view words, PercentKept kept)
{
	Put(Field{out, EscapeStyle::Plain, kept}, words.data(), words.size());
}

void AppendJsonWords(std::string &out, std::string_view words)
{
	Field field = {out, EscapeStyle::Json, nullptr};
	for (size_t i = 0; i < words.size();) {
		size_t run = i;
		while (run < words.size() &&
		       PassesAsItIs(static_cast<unsigned char>(words[run]), field.Style))
			++run;
		Put(field, words.data() + i, run - i);
		i = run;
		if (i == words.size())
			break;
		unsigned char b = static_cast<unsigned char>(words[i++]);
		if (b < 0x80)
			PutAsciiEscaped(field, b);
		else
			PutHexByte(field, b);
	}
}

// Digits from the end of a small buffer: the numbers are line numbers and
// offsets, and this is on every message's path.
void AppendNumber(std::string &out, long long value)
{
	char digits[24];
	char *p = digits + sizeof digits;
	unsigned long long rest = value < 0 ? 0ull - static_cast<unsigned long long>(value)
	                                    : static_cast<unsigned long long>(value);
	do {
		*--p = static_cast<char>('0' + rest % 10);
		rest /= 10;
	} while (rest != 0);
	if (value < 0)
		*--p = '-';
	out.append(p, static_cast<size_t>(digits + sizeof digits - p));
}
