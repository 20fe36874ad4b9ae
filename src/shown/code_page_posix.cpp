// SPDX-License-Identifier: MIT
// Conversion of the stream's texts to UTF-8. The converter is opened once,
// before the decoder is confined; converting allocates nothing.
#include "shown/code_page.h"
#include "shown/page_bytes.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

const char CodePageNamesHelp[] = " any name iconv knows\n"
                                 "                     (default CP437; UTF-8 shows the bytes as they are)\n";

static iconv_t Converter = reinterpret_cast<iconv_t>(-1);
static bool KeepsAscii;

// Opens the converter and checks once whether printable ASCII stays as it is.
bool OpenCodePage(const char *name)
{
	Converter = iconv_open("UTF-8", name);
	if (Converter == reinterpret_cast<iconv_t>(-1))
		return false;
	KeepsAscii = ConversionKeepsAscii();
	ForgetPageBytes();
	return true;
}

void CloseCodePage()
{
	if (Converter != reinterpret_cast<iconv_t>(-1))
		iconv_close(Converter);
	Converter = reinterpret_cast<iconv_t>(-1);
}

bool CodePageKeepsAscii()
{
	return KeepsAscii;
}

// A stateful code page begins each text in its initial state.
void StartConversion()
{
	iconv(Converter, nullptr, nullptr, nullptr, nullptr);
}

// One iconv call; a full output buffer just ends this piece.
size_t ConvertSome(const char *&in, size_t &inLeft, char *out, size_t outSize, bool &badByte)
{
	char *inBytes = const_cast<char *>(in);
	char *outNext = out;
	size_t outLeft = outSize;
	size_t result = iconv(Converter, &inBytes, &inLeft, &outNext, &outLeft);
	// EILSEQ: a byte that does not convert; EINVAL: a sequence cut off by the
	// text's end. Both are shown byte by byte.
	badByte = result == static_cast<size_t>(-1) && errno != E2BIG && inLeft > 0;
	in = inBytes;
	return static_cast<size_t>(outNext - out);
}

// iconv with no input writes what its state still holds; a full out ends
// this piece, and the caller calls again.
size_t ConvertRest(char *out, size_t outSize)
{
	char *outNext = out;
	size_t outLeft = outSize;
	iconv(Converter, nullptr, nullptr, &outNext, &outLeft);
	return static_cast<size_t>(outNext - out);
}
