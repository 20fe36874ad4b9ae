// SPDX-License-Identifier: MIT
// The system calls behind standard input and the process itself. The
// program's own build uses the POSIX ones; a test build may link another
// implementation in their place.
#pragma once

// Reads at most n bytes of standard input in one call. Gives the number read,
// 0 at the end of the data, or the negated system error number. A call
// interrupted before anything was read is made again unless an interrupt has
// been requested.
long SystemRead(unsigned char *bytes, long n);

// Takes over the interrupt for the run (unless it was ignored when the program
// started) and has a closed pipe or a file-size limit come back from write as
// an error instead of killing the process.
void TakeOverHandlers();

// Confines the process to the calls the rest of the run makes: reading
// standard input, writing standard output, giving the handlers back and
// exiting. If that cannot be done the run ends here, before any output.
void EnterSandbox();

// Puts back every handler that TakeOverHandlers replaced.
void GiveBackHandlers();

// Ends the process with the given exit status.
[[noreturn]] void EndProcess(int status);
