// SPDX-License-Identifier: MIT
// One line on standard error, as the host tools say what went wrong.
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes "PROGRAM: " and the formatted message as one line on standard error,
// in one write. It is formatted into a fixed line, so that nothing is
// allocated (the tools may run confined); a message too long for it is cut.
void HostSayLine(const char *program, const char *format, va_list args);

// The longest text of the user's (a file's name, an option) that a message
// repeats whole; a longer one is shortened in its middle, so that the message
// keeps its reason whole.
inline constexpr size_t MaxSaidText = 200;

struct SaidText {
	char Text[MaxSaidText + 4];
};

// The text as a message says it: whole when it has at most MaxSaidText
// bytes, else its beginning, "...", and its end, cut between UTF-8
// characters.
SaidText Said(const char *text);
