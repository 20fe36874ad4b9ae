// The code page of the stream's texts, converted to UTF-8 with iconv(3).
#pragma once

#include <cstddef>

// Opens the converter from the named code page to UTF-8. False when iconv
// does not know the name.
bool OpenCodePage(const char *name);

// Closes the converter, so that another can be opened (in-process runs).
void CloseCodePage();

// True when the code page maps printable ASCII to itself, so that such bytes
// need no conversion.
bool CodePageKeepsAscii();

// Starts the conversion of a new text.
void StartConversion();

// Converts as much of in[0..inLeft) as fits into out[0..outSize), advancing
// in and inLeft; gives the number of bytes written. Sets badByte when it
// stopped at a byte that does not convert (the caller shows it and skips it).
size_t ConvertSome(const char *&in, size_t &inLeft, char *out, size_t outSize, bool &badByte);
