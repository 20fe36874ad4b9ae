// SPDX-License-Identifier: MIT
// Where the filter's reader takes an assembler's log from when a host tool
// reads it: a descriptor, after bytes the tool already took from it, read in
// large blocks and handed to the reader in the pieces it asks for.
#pragma once

#include <cstddef>

// Readies the input: the n bytes first (at most ConsoleFirstBytes) come
// before what fd gives. beforeWait, when not null, is called with context
// before each read of fd, which may wait for more input.
inline constexpr size_t ConsoleFirstBytes = 65536;
void OpenConsoleInput(int fd, const unsigned char *first, size_t n, void (*beforeWait)(void *context),
                      void *context);

// Bytes handed to the filter's reader so far.
long long ConsoleBytesTaken();

// The system's error number of a failed read, 0 while none failed. A failed
// read ends the input for the reader; the tool says it.
int ConsoleReadError();
