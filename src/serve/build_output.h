// SPDX-License-Identifier: MIT
// One build's output read to its end: the filter's stream when it begins
// with the stream's signature, otherwise the assembler's console log, read
// with the filter's own rules through the console room. Its messages are
// gathered as diagnostics and published as they come, at most about once a
// second, while the build runs.
#pragma once

#include "console/console_log.h"
#include "decode/stream_reader.h"
#include "serve/diagnostics.h"

#include <atomic>

struct BuildOutput {
	DiagnosticSet Set;
	bool Log = false;     // it was a console log
	StreamEnd End{};      // how the stream (or the log's) ended
	ConsoleEnd Console{}; // the log's reading, when it was a log
};

// Reads the output on fd (the build's, named by command in messages) into
// output, publishing its diagnostics during the build unless cancelled is
// set. Reads to the very end of the input, so that no writer waits.
void ReadBuildOutput(int fd, const char *command, BuildOutput &output, const std::atomic<bool> &cancelled);
