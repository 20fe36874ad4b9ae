// SPDX-License-Identifier: MIT
// The code page of the stream's texts, converted to UTF-8.
//
// One implementation per platform (code_page_posix.cpp with iconv(3); others beside
// it). What every implementation promises:
// - OpenCodePage is called once at start-up, before the programs confine
//   themselves; the other calls allocate nothing and make no system call, so
//   that they run inside the sandbox.
// - The output is valid UTF-8 made of whole characters only: a character is
//   never split between two calls.
// - A code page may give several characters for one byte (TSCII gives up to
//   four, twelve UTF-8 bytes) and may take bytes that give nothing (a
//   byte-order mark, a shift sequence). Callers make no assumption about the
//   ratio: they convert in pieces into a buffer of their own and call again.
// - One text is converted as StartConversion, ConvertSome until the input is
//   used up, then ConvertRest until it gives 0.
#pragma once

#include <cstddef>
#include <string_view>

// The names --encoding takes on this platform, for --help: the rest of the
// option's lines after "the code page of the ...'s texts,", each line after
// the first indented by 21 spaces.
extern const char CodePageNamesHelp[];

// Opens the converter from the named code page to UTF-8. False when the
// platform does not know the name.
bool OpenCodePage(const char *name);

// Closes the converter, so that another can be opened (in-process runs).
void CloseCodePage();

// True when the code page maps printable ASCII (20 to 7E) to itself, byte for
// byte and without state, so that such bytes at the start of a text need no
// conversion.
bool CodePageKeepsAscii();

// Starts the conversion of a new text, in the code page's initial state.
void StartConversion();

// Converts as much of in[0..inLeft) as fits into out[0..outSize), advancing
// in and inLeft past the bytes it took; gives the number of bytes written.
// When it stops at a byte that does not convert (or at a sequence that the
// text's end cuts off), it sets badByte and leaves in pointing at that byte:
// the caller shows it and skips it. Otherwise it stops because the input is
// used up or out is full. It may take input and write nothing.
size_t ConvertSome(const char *&in, size_t &inLeft, char *out, size_t outSize, bool &badByte);

// At the end of a text: writes into out[0..outSize) what the converter still
// holds back for it (characters that did not fit into out before, a state to
// close) and gives the number of bytes written; 0 once nothing is left.
size_t ConvertRest(char *out, size_t outSize);

// Converts a short text whole, from the page's initial state, into
// out[0..outSize): true with its length, or false when a byte does not
// convert or the text does not fit (names, single bytes and pairs).
bool ConvertWhole(std::string_view raw, char *out, size_t outSize, size_t &length);

// For the implementations: converts printable ASCII with the converter just
// opened and tells whether it comes out byte for byte, for CodePageKeepsAscii.
bool ConversionKeepsAscii();
