// SPDX-License-Identifier: MIT
// The filter's run: signature, one pass over the input lines, end marker.
#pragma once

#include "text/bounded_text.h"

extern TextSpan CurrentLine;     // the line being handled, where the reader holds it
extern BoundedText MainFileName; // the file being assembled; summary messages carry it
extern bool SummaryActive;       // inside the block from "Assemblierzeit" to "Restspeicher"

// Runs the filter over standard input and ends the process.
[[noreturn]] void RunFilter();

// Zeroes every piece of run state, as a fresh process would have it.
void ResetRun();

// The loop of the run: reads the input line by line to its end and handles
// each line, with no signature before it and no end marker or end of the
// process behind it. The host tools read an assembler's log with it, so that
// they take each line exactly as the filter does.
void HandleInputLines();
