// SPDX-License-Identifier: MIT
// The host tools' system calls: the input file, standard input, output and
// error, and the texts of the system's error numbers. One implementation per
// platform is linked; the tools' logic calls only these.
#pragma once

#include <cstddef>

// Standard input, standard output and standard error as the tools name them.
inline constexpr int HostStandardInput = 0;
inline constexpr int HostStandardOutput = 1;
inline constexpr int HostStandardError = 2;

// Gives the program's arguments as UTF-8 text (on Windows they are taken from
// the wide command line, so that any file name can be named).
void HostArguments(int &argc, char **&argv);

// Opens the named file for reading: its number for HostRead, or -1 with the
// system's error number in error.
int HostOpenFile(const char *path, int &error);

// Opens the named file for reading as HostOpenFile does, but only a regular
// file, and without waiting: a FIFO, a device or a console, whose open or
// reads could wait for ever, is refused (-1, with an error number saying it
// is no regular file).
int HostOpenRegularFile(const char *path, int &error);

// Takes the read end of a pipe the program made itself (a child's output: a
// descriptor on POSIX, a HANDLE on Windows) as an input for HostRead: its
// number, or -1 with the system's error number in error when no more inputs
// can be held.
int HostTakeInput(long long native, int &error);

// Closes an input that HostOpenFile opened or HostTakeInput took; its number
// may then be given again.
void HostCloseInput(int input);

// Reads at most n bytes from input: the number read, 0 at the end of the
// data, or -1 with the system's error number in error. An interrupted read is
// made again.
long HostRead(int input, unsigned char *bytes, size_t n, int &error);

// Writes all n bytes to output (standard output or standard error): true, or
// false with the system's error number in error. A console gets the UTF-8
// bytes as characters, so that every letter shows.
bool HostWriteAll(int output, const char *bytes, size_t n, int &error);

// The system's text for an error number, for a message; valid until the next
// call.
const char *HostErrorText(int error);
