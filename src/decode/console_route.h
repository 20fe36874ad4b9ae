// SPDX-License-Identifier: MIT
// An input is the filter's stream when it begins with the stream's
// signature, and otherwise an assembler's console log. A log is read through
// the console room, with the filter's own rules, and given as the records
// the filter's stream of it would hold, at their offsets there, so that
// every form shows a log as it shows that stream; a line that could not be
// numbered brings its words as well, which the stream has no room for.
#pragma once

#include "console/console_log.h"
#include "decode/stream_reader.h"
#include "stream/record_writer.h"

#include <cstddef>
#include <string_view>

enum class InputKind {
	Stream,  // the signature, or its first bytes (then broken), or the filter's failure report
	Log,     // bytes that are not the signature's: a console log
	Unclear, // the input ended inside the signature (or at once): a stream cut short
};

// Reads the first bytes of the input on fd, as few reads as it takes to tell
// (so that a slow log is not waited for), each as large as first allows (so
// that a read of a packet takes it whole): they are in first[0..n) and must
// be read again first.
InputKind TellInput(int fd, unsigned char (&first)[InputFirstBytes], size_t &n);

// What a log's reading gives, and where.
struct LogReading {
	void (*Record)(const StreamRecord &record, void *context); // each record, in order
	void (*Words)(std::string_view words, void *context);      // after its file record
	void (*BeforeWait)(void *context);                         // before a read that may wait; may be null
	void *Context;
	// The console line that the records after it come from, as the
	// assembler wrote it; an empty line after them. May be null.
	void (*Line)(std::string_view line, void *context) = nullptr;
};

// Reads the log on fd after its first n bytes (from TellInput) to its end.
// end is set as the stream's would be: complete at the end marker's offset,
// or unreadable after a failed read (said with sourceName). Output of which
// no line is one the filter's rules take (no main-file line, summary or
// diagnostic) is not the assembler's log: it ends broken at offset 0,
// naming its first line. A DOS program's run-time error ("Runtime error 200
// at 0000:0091."), which the filter drops, is given as an error of the main
// file, with the program's words, as a line without a line number is.
ConsoleEnd ReadLog(int fd, const unsigned char *first, size_t n, const char *sourceName,
                   const LogReading &reading, StreamEnd &end);

// The warning a log's reading gives, in one line without the program's
// name, or false: lines that end with LF alone, or no byte. what names the
// input ("standard input").
bool LogWarning(const ConsoleEnd &console, const char *what, char *text, size_t size);
