// SPDX-License-Identifier: MIT
// An assembler's console log read with the filter's own driver, reader and
// parser: each line with the filter's verdict on it and the records it
// gives, as soon as the line is complete. The decoder, the language server
// and the explainer read a log only through here, so that none of them can
// take a line otherwise than the filter does.
#pragma once

#include "console/console_line.h"

#include <cstddef>

// How the reading of a log ended, and what the tools warn of.
struct ConsoleEnd {
	long long BytesRead;     // bytes of the log read, up to its end or its 0x1A
	bool EndMark;            // a 0x1A ended the input ...
	long long EndMarkOffset; // ... at this offset
	int ReadError;           // the system's error number of a failed read, 0 when none failed
	const char *Fault;       // a fault of the program's own (the seam broke its promises), or null
	long long LinesRead;     //
	long long LinesTaken;    // lines the filter takes: main-file, summary and diagnostic lines
	long long LineFeedLine;  // the number of the first line that holds an LF, 0 when none does
};

// Where each line goes, with its verdict; the line is valid for the call.
using ConsoleLineSink = void (*)(const ConsoleLine &line, void *context);

// Reads the log on fd to its end, after the n bytes first that were already
// taken from it (at most ConsoleFirstBytes), and gives each line to sink.
// beforeWait, when not null, is called before each read that may wait for
// input, so that what the lines so far gave can go out first. One log at a
// time: the filter's state is the program's.
ConsoleEnd ReadConsoleLog(int fd, const unsigned char *first, size_t n, ConsoleLineSink sink,
                          void (*beforeWait)(void *context), void *context);
