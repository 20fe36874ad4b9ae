// SPDX-License-Identifier: MIT
// The explainer's standard output and standard error: one buffer reserved at
// start, written out through the host's system layer.
#pragma once

#include <string>

// Reserves the output buffer.
void PrepareExplanationOutput();

// The bytes waiting to be written; a form appends whole lines to it.
std::string &ExplanationText();

// Writes out the waiting bytes when enough have gathered.
void LineExplained();

// Writes out every waiting byte. A failed write is said on standard error
// and ends the explainer with status 2.
void FlushExplanation();

// Writes out what waits and ends with status 0.
[[noreturn]] void FinishExplanation();

// Writes out what waits, says "asmfilter-explain: " and the message on
// standard error, and ends with status 2.
[[noreturn]] void FailExplanation(const char *format, ...) __attribute__((format(printf, 1, 2)));
