// Escaping of text bytes for the decoder's three output forms.
#include "decode/escape.h"

static const char HexDigits[] = "0123456789ABCDEF";

// A byte as the four characters \xHH; inside a JSON string the backslash
// itself must be escaped.
static void AppendHexByte(std::string &out, unsigned char b, EscapeStyle style)
{
	out += style == EscapeStyle::Json ? "\\\\x" : "\\x";
	out += HexDigits[b >> 4];
	out += HexDigits[b & 15];
}

// The length of the valid UTF-8 sequence of two to four bytes that begins at
// bytes[i], or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
// Sets codePoint to what it encodes.
static size_t Utf8SequenceAt(const std::string &bytes, size_t i, unsigned &codePoint)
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

void AppendEscaped(std::string &out, const std::string &bytes, EscapeStyle style)
{
	for (size_t i = 0; i < bytes.size();) {
		unsigned char b = static_cast<unsigned char>(bytes[i]);
		if (b < 0x80) {
			++i;
			if (style != EscapeStyle::Plain && (b == '"' || b == '\\')) {
				out += '\\';
				out += static_cast<char>(b);
			} else if (b >= 0x20 && b < 0x7F) {
				out += static_cast<char>(b);
			} else if (style == EscapeStyle::Json) {
				out += "\\u00";
				out += HexDigits[b >> 4];
				out += HexDigits[b & 15];
			} else {
				AppendHexByte(out, b, style);
			}
			continue;
		}
		unsigned codePoint = 0;
		size_t length = style == EscapeStyle::Quoted ? 0 : Utf8SequenceAt(bytes, i, codePoint);
		// C1 controls are valid UTF-8 but would not show on a line.
		if (length > 0 && (style == EscapeStyle::Json || codePoint >= 0xA0)) {
			out.append(bytes, i, length);
			i += length;
		} else {
			AppendHexByte(out, b, style);
			++i;
		}
	}
}
