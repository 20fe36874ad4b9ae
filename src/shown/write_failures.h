// SPDX-License-Identifier: MIT
// How a failed write reaches the host tools: one file per platform
// (write_failures_posix.cpp, ...), chosen by the build.
#pragma once

// Makes a write to a pipe whose reader has gone, or past the file-size
// limit, fail with an error (EPIPE, EFBIG) instead of ending the program by a
// signal, so that the program says why on standard error and ends with its
// status of trouble. Called once at start-up, before any sandbox is entered;
// nothing is called for it afterwards.
void LetWritesFail();
