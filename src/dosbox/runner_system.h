// SPDX-License-Identifier: MIT
// What the runner asks of the system beyond the process room: its
// interrupts, where DOSBox is, its standard output as bytes, its temporary
// folders. One file per platform (runner_posix.cpp, runner_windows.cpp),
// chosen by the build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Has an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break, a closed
// console) noted rather than ending the runner, so that it can end DOSBox
// and remove its folder first, and writes to a reader that has gone fail
// rather than end it.
void WatchInterrupts();

// The status an interrupt asks for (128 + the signal's number), or 0 while
// none came.
int Interrupted();

// Ends the runner with status as the interrupt that came would have ended it.
[[noreturn]] void EndAsInterrupted(int status);

// The DOSBox to run for command: a path that names a folder is taken as it
// is; a bare name is looked for on PATH (and on Windows, when it is the
// default, in DOSBox's usual install folders). Empty when none is found.
std::string FindDosBox(const std::string &command, bool isDefault);

// The words that say DOSBox is not installed, with how to get it.
const char *DosBoxHint();

// Sets the environment DOSBox starts with: no window, no sound.
void SetDosBoxEnvironment();

// The arguments the platform's DOSBox takes beside the configurations.
std::vector<std::string> DosBoxPlatformArguments();

// How a write to standard output went.
enum class OutputResult { Written, ReaderGone, Failed };

// Writes all n bytes to standard output, as they are; on Failed the system's
// words are in error.
OutputResult WriteOutput(const char *bytes, size_t n, std::string &error);

// Makes the runner's own temporary folder, marked as held by this run, under
// the system's temporary folder. Empty with the reason in error when it
// cannot.
std::string MakeWorkFolder(std::string &error);

// Removes the folder made by MakeWorkFolder, and whatever it holds.
void RemoveWorkFolder(const std::string &folder);

// Removes the folders of earlier runs that ended without removing theirs
// (ended from outside, where no signal asks first); those of runs that still
// run are left alone.
void RemoveAbandonedFolders();
