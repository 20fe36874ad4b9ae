// SPDX-License-Identifier: MIT
// The filter's run: signature, one pass over the input lines, end marker.
#pragma once

#include "text/bounded_text.h"

extern BoundedText CurrentLine;  // the line being handled; the parser cuts it in place
extern BoundedText MainFileName; // the file being assembled; summary messages carry it
extern bool SummaryActive;       // inside the block from "Assemblierzeit" to "Restspeicher"

// Runs the filter over standard input and ends the process.
[[noreturn]] void RunFilter();
