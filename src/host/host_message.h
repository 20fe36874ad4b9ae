// One line on standard error, as the host tools say what went wrong.
#pragma once

#include <cstdarg>

// Writes "PROGRAM: " and the formatted message as one line on standard error,
// in one write. It is formatted into a fixed line, so that nothing is
// allocated (the tools may run confined); a message too long for it is cut.
void HostSayLine(const char *program, const char *format, va_list args);
