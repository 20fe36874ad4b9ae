// SPDX-License-Identifier: MIT
// Conversion of the stream's texts to UTF-8 through the Windows API: the
// system converts from the code page to UTF-16 (MultiByteToWideChar), and
// UTF-16 is written on as UTF-8 here. The names are those iconv knows on
// Linux for the same code pages, so that --encoding means the same on both.
// Converting allocates nothing; MultiByteToWideChar looks the page's tables
// up in the process, and Windows has no sandbox to keep it from that.
#include "shown/code_page.h"
#include "shown/page_bytes.h"

#include <cstring>
#include <windows.h>

struct CodePageName {
	const char *Name;
	unsigned Number;
};

// Each code page under the names iconv gives it; a name is compared without
// regard to case, as iconv does. Left out are the pages whose tables differ
// between Windows and iconv (858 is missing from Wine, 1255 and ISO-8859-7 are
// of other editions, KOI8-U, 932 and 950 fill other positions): those names
// are unknown here.
static const CodePageName Names[] = {
    {"CP437", 437},         {"IBM437", 437},        {"437", 437},
    {"CP737", 737},         {"CP775", 775},         {"IBM775", 775},
    {"CP850", 850},         {"IBM850", 850},        {"850", 850},
    {"CP852", 852},         {"IBM852", 852},        {"852", 852},
    {"CP855", 855},         {"IBM855", 855},        {"855", 855},
    {"CP857", 857},         {"IBM857", 857},        {"857", 857},
    {"CP860", 860},         {"IBM860", 860},        {"860", 860},
    {"CP861", 861},         {"IBM861", 861},        {"861", 861},
    {"CP862", 862},         {"IBM862", 862},        {"862", 862},
    {"CP863", 863},         {"IBM863", 863},        {"863", 863},
    {"CP865", 865},         {"IBM865", 865},        {"865", 865},
    {"CP866", 866},         {"IBM866", 866},        {"866", 866},
    {"CP869", 869},         {"IBM869", 869},        {"869", 869},
    {"CP874", 874},         {"WINDOWS-874", 874},   {"CP1250", 1250},
    {"WINDOWS-1250", 1250}, {"MS-EE", 1250},        {"CP1251", 1251},
    {"WINDOWS-1251", 1251}, {"MS-CYRL", 1251},      {"CP1252", 1252},
    {"WINDOWS-1252", 1252}, {"MS-ANSI", 1252},      {"CP1253", 1253},
    {"WINDOWS-1253", 1253}, {"MS-GREEK", 1253},     {"CP1254", 1254},
    {"WINDOWS-1254", 1254}, {"MS-TURK", 1254},      {"CP1256", 1256},
    {"WINDOWS-1256", 1256}, {"MS-ARAB", 1256},      {"CP1257", 1257},
    {"WINDOWS-1257", 1257}, {"WINBALTRIM", 1257},   {"ISO-8859-1", 28591},
    {"ISO8859-1", 28591},   {"ISO_8859-1", 28591},  {"LATIN1", 28591},
    {"CP819", 28591},       {"IBM819", 28591},      {"ISO-8859-2", 28592},
    {"ISO8859-2", 28592},   {"ISO_8859-2", 28592},  {"LATIN2", 28592},
    {"ISO-8859-3", 28593},  {"ISO8859-3", 28593},   {"ISO_8859-3", 28593},
    {"LATIN3", 28593},      {"ISO-8859-4", 28594},  {"ISO8859-4", 28594},
    {"ISO_8859-4", 28594},  {"LATIN4", 28594},      {"ISO-8859-5", 28595},
    {"ISO8859-5", 28595},   {"ISO_8859-5", 28595},  {"CYRILLIC", 28595},
    {"ISO-8859-9", 28599},  {"ISO8859-9", 28599},   {"ISO_8859-9", 28599},
    {"LATIN5", 28599},      {"ISO-8859-13", 28603}, {"ISO8859-13", 28603},
    {"LATIN7", 28603},      {"ISO-8859-15", 28605}, {"ISO8859-15", 28605},
    {"ISO_8859-15", 28605}, {"LATIN-9", 28605},     {"LATIN9", 28605},
    {"ASCII", 20127},       {"US-ASCII", 20127},    {"ANSI_X3.4-1968", 20127},
    {"CP367", 20127},       {"IBM367", 20127},      {"US", 20127},
    {"KOI8-R", 20866},      {"CP936", 936},         {"GBK", 936},
    {"CP949", 949},         {"UHC", 949},           {"UTF-8", CP_UTF8},
    {"UTF8", CP_UTF8},
};

// The same pages, as --help lists them.
const char CodePageNamesHelp[] =
    " one of CP437\n"
    "                     (the default), CP737, CP775, CP850, CP852, CP855, CP857,\n"
    "                     CP860 to CP863, CP865, CP866, CP869, CP874, CP1250 to\n"
    "                     CP1254, CP1256, CP1257, ISO-8859-1 to -5, -9, -13 and -15,\n"
    "                     ASCII, KOI8-R, CP936, CP949, UTF-8 (the bytes as they are)\n";

static unsigned CodePage; // 0 while none is open
static bool MultiByte;    // a character may take more than one byte
static bool KeepsAscii;
// A single-byte code page's bytes in UTF-8, found once when it is opened; a
// length of 0 marks a byte that does not convert.
static unsigned char ByteUtf8[256][4];
static unsigned char ByteLength[256];

// The code page's number for name, or 0.
static unsigned NumberOf(const char *name)
{
	for (const CodePageName &entry : Names)
		if (lstrcmpiA(entry.Name, name) == 0)
			return entry.Number;
	return 0;
}

// Writes one or two UTF-16 units (one character) as UTF-8; gives its length.
static size_t EncodeUtf8(const wchar_t *units, int count, unsigned char *out)
{
	unsigned c = units[0];
	if (count == 2)
		c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned>(units[1]) - 0xDC00);
	if (c < 0x80) {
		out[0] = static_cast<unsigned char>(c);
		return 1;
	}
	if (c < 0x800) {
		out[0] = static_cast<unsigned char>(0xC0 | c >> 6);
		out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
		return 2;
	}
	if (c < 0x10000) {
		out[0] = static_cast<unsigned char>(0xE0 | c >> 12);
		out[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
		out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
		return 3;
	}
	out[0] = static_cast<unsigned char>(0xF0 | c >> 18);
	out[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
	out[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
	out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
	return 4;
}

// Whether the n UTF-16 units that the system gives for count bytes are a
// character of the code page. The system fills a page's holes with a best
// fit: for a single byte from 80 on, the ASCII character of its low seven
// bits (US-ASCII) or the C1 control of the same number (the ANSI pages' 81,
// 8D, ...); for the user-defined areas of the double-byte pages, a character
// of the private use area. None of these is a character of the page, and
// iconv does not convert them either. The ISO 8859 pages have the C1
// controls as their own, and in UTF-8 every valid sequence is a character.
static bool IsCharacterOfPage(const unsigned char *bytes, int count, const wchar_t *units, int n)
{
	if (CodePage == CP_UTF8 || n != 1)
		return true;
	wchar_t c = units[0];
	if (c >= 0xE000 && c <= 0xF8FF)
		return false;
	if (count != 1 || bytes[0] < 0x80)
		return true;
	bool isoPage = CodePage >= 28591 && CodePage <= 28605;
	return c > 0x9F || (c >= 0x80 && isoPage);
}

// Converts one character of count bytes to UTF-8 in out (room for four);
// gives its length, or 0 when the system says it does not convert or gives
// only a best fit.
static size_t ConvertCharacter(const unsigned char *bytes, int count, unsigned char *out)
{
	wchar_t units[2];
	int n = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char *>(bytes),
	                            count, units, 2);
	if (n <= 0 || !IsCharacterOfPage(bytes, count, units, n))
		return 0;
	return EncodeUtf8(units, n, out);
}

// How many bytes the character that begins with lead takes: from the lead
// byte in UTF-8, from the system's lead-byte ranges in the double-byte code
// pages. 0 for a UTF-8 byte that cannot begin one.
static int CharacterLength(unsigned char lead)
{
	if (CodePage == CP_UTF8)
		return lead < 0x80                    ? 1
		       : lead >= 0xC2 && lead <= 0xDF ? 2
		       : lead >= 0xE0 && lead <= 0xEF ? 3
		       : lead >= 0xF0 && lead <= 0xF4 ? 4
		                                      : 0;
	return IsDBCSLeadByteEx(CodePage, lead) ? 2 : 1;
}

// Opens the code page and checks once whether printable ASCII stays as it is.
bool OpenCodePage(const char *name)
{
	unsigned number = NumberOf(name);
	CPINFO info;
	if (number == 0 || !IsValidCodePage(number) || !GetCPInfo(number, &info))
		return false;
	CodePage = number;
	MultiByte = info.MaxCharSize > 1;
	if (!MultiByte)
		for (int b = 0; b < 256; ++b) {
			unsigned char one = static_cast<unsigned char>(b);
			ByteLength[b] = static_cast<unsigned char>(ConvertCharacter(&one, 1, ByteUtf8[b]));
		}
	KeepsAscii = ConversionKeepsAscii();
	ForgetPageBytes();
	return true;
}

void CloseCodePage()
{
	CodePage = 0;
}

bool CodePageKeepsAscii()
{
	return KeepsAscii;
}

// None of the code pages named here carries a state from byte to byte, and
// every character is written whole by ConvertSome: nothing is held back.
void StartConversion() {}

size_t ConvertRest(char *, size_t)
{
	return 0;
}

// Character by character: a single-byte code page from its table, another
// through the system, one character per call. Stops when the next character
// does not fit, or at a byte that does not convert.
size_t ConvertSome(const char *&in, size_t &inLeft, char *out, size_t outSize, bool &badByte)
{
	badByte = false;
	size_t written = 0;
	while (inLeft > 0) {
		const unsigned char *bytes = reinterpret_cast<const unsigned char *>(in);
		unsigned char utf8[4];
		const unsigned char *from = utf8;
		size_t length;
		size_t count = 1;
		if (!MultiByte) {
			from = ByteUtf8[bytes[0]];
			length = ByteLength[bytes[0]];
		} else {
			count = static_cast<size_t>(CharacterLength(bytes[0]));
			length = count == 0 || count > inLeft
			             ? 0
			             : ConvertCharacter(bytes, static_cast<int>(count), utf8);
		}
		if (length == 0) {
			badByte = true;
			break;
		}
		if (length > outSize - written)
			break;
		std::memcpy(out + written, from, length);
		written += length;
		in += count;
		inLeft -= count;
	}
	return written;
}
