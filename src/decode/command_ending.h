// SPDX-License-Identifier: MIT
// What differs by platform when the decoder runs its command: how an
// interrupt of the decoder reaches the command, and how a command's end is
// told. One file per platform (command_ending_posix.cpp, ...).
#pragma once

#include <cstddef>

struct Process;

// Passes the decoder's interrupts on to the command's process: SIGINT,
// SIGTERM and SIGHUP are sent to its group, and then end the decoder as
// they would have (a second one is not waited for). On Windows Ctrl-C,
// Ctrl-Break, a closed console and the decoder's own request to end are
// passed on as the command's request to end, and the decoder ends once the
// command has (within the build's grace period); its job ends the rest.
void PassInterruptsOn(Process *process);

// Asks the command to end before the decoder ends on a failure of its own
// (its output is gone): SIGTERM to its group on POSIX, where the command
// outlives the decoder and cleans up as it ends; on Windows the request, and
// the decoder waits for the command's end within the build's grace period,
// since its own end ends the command's job.
void AskCommandToEnd(Process *process);

// The status a shell gives for what WaitForProcess gave, and the account of
// a failed one (0 and nothing when it ended well).
int EndedStatus(int waited, char *what, size_t size);
