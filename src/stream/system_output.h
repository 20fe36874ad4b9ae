// SPDX-License-Identifier: MIT
// The system calls behind standard output. The program's own build uses the
// POSIX ones; a test build may link another implementation in their place.
#pragma once

// Hands n bytes to standard output in one write. Gives the number accepted,
// or the negated system error number. A call interrupted before anything was
// written is made again unless an interrupt has been requested.
long SystemWrite(const unsigned char *bytes, long n);

// Whether standard output is a character device; false if that cannot be told.
bool SystemOutputIsDevice();
