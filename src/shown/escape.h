// SPDX-License-Identifier: MIT
// Shows the bytes of a stream text so that each record stays on one line,
// and writes the program's own words beside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class EscapeStyle {
	Plain,              // printable ASCII and valid UTF-8 as they are; other bytes as \xHH
	PlainBetweenQuotes, // as Plain, between double quotes, where " and \ become \" and \\ too
	Json,   // a JSON string body: valid UTF-8 kept, controls as \u00HH, other bytes as the text \xHH
	Quoted, // the raw view: printable ASCII only, with \" and \\; every other byte as \xHH
	Uri,    // a piece of a URI: valid UTF-8 as it is for the percent step, a byte that does not
	        // convert as %HH of that byte
};

// A last step for a field inside a URI or a workflow command: the shown bytes
// for which it gives false are written as %HH.
using PercentKept = bool (*)(unsigned char);

// Room that a form's own words between and after its fields may take in the
// program's output buffer beyond the limit given to ShowInto.
inline constexpr size_t ShownWordsRoom = 4096;

// Names the program's output buffer once, at start-up: reserves limit +
// ShownWordsRoom bytes for out. From then on, AppendShown and the Append*Words
// procedures, given that buffer, call writeOut (which writes out every waiting
// byte and leaves out empty) whenever out holds limit bytes and more is to
// come. So a text of any length, in a code page that gives any number of
// bytes per byte, is shown whole, in pieces, and out never grows.
void ShowInto(std::string &out, size_t limit, void (*writeOut)());

// How often the program's buffer has been written out so far: a caller that
// reads back what it appended checks that nothing went out in between.
unsigned long ShownWriteOuts();

// Appends raw stream bytes to out in the given style. Plain, PlainBetweenQuotes,
// Json and Uri first convert them from the chosen code page to UTF-8 (bytes
// that do not convert come out as \xHH, in Uri as %HH); Quoted shows the raw
// bytes. On a line (Plain, PlainBetweenQuotes) a byte that the page makes a
// control character is shown as the stream's byte, \xHH, like one that does
// not convert. With kept, the
// bytes that come out then pass its percent step; a CR or LF converted from
// the stream goes to that step as itself, rather than as \x0D or \x0A, when
// the step does not keep it. A string other than the one given to ShowInto
// simply grows.
void AppendShown(std::string &out, std::string_view raw, EscapeStyle style, PercentKept kept = nullptr);

// Appends bytes that are the host's own and already UTF-8 (a path the host
// gives), escaped in the style as AppendShown escapes converted text, with
// the same percent step, but not converted.
void AppendHostShown(std::string &out, std::string_view bytes, EscapeStyle style, PercentKept kept = nullptr);

// Appends the program's own words, never converted: with kept, through the
// same percent step; otherwise as they are.
void AppendWords(std::string &out, std::string_view words, PercentKept kept = nullptr);

// Appends a number in decimal.
void AppendNumber(std::string &out, long long value);

// Appends the program's own words, never converted, as a JSON string body:
// printable ASCII as it is, " and \ as \" and \\, other ASCII as \u00HH and
// bytes from 80 as the text \xHH.
void AppendJsonWords(std::string &out, std::string_view words);
