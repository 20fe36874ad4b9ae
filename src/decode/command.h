// SPDX-License-Identifier: MIT
// The decoder's own build: with "-- COMMAND [ARGUMENT]...", it runs the
// command, reads what the command writes to standard output as its input,
// and ends with the command's status when the command failed.
#pragma once

#include <cstddef>

// Starts words[0..count) with no shell, in the current folder, with no
// input, its standard output a pipe whose read end is given in inputFd (an
// input for HostRead) and its standard error the decoder's. An interrupt of
// the decoder is passed on to the command, and a failed write of the
// decoder's output ends it. False when it cannot be started, with the
// reason in problem.
bool StartCommand(char **words, int count, int &inputFd, char *problem, size_t size);

// Waits until the command has ended, once its output has been read to the
// end. Gives 0 when it ended well; otherwise the status the decoder ends
// with (the command's own, 128 + N after signal N) and its account in what.
int WaitForCommand(char *what, size_t size);

// The status of a command that could not be started, as a shell gives it.
inline constexpr int StatusCommandNotStarted = 127;
