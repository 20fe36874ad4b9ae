// SPDX-License-Identifier: MIT
// The command's end on POSIX: signals passed on to its group, and 128 + N
// for a command ended by signal N, as a shell says it.
#include "decode/command_ending.h"

#include "process/process.h"

#include <csignal>
#include <cstdio>

static Process *volatile Command;

// Passes the signal on (a polite request: the command may clean up), then
// ends the decoder by it, with its default action.
static void PassOn(int signal)
{
	if (Command != nullptr)
		SignalProcess(Command, signal);
	std::signal(signal, SIG_DFL);
	std::raise(signal);
}

void AskCommandToEnd(Process *process)
{
	SignalProcess(process, SIGTERM);
}

void PassInterruptsOn(Process *process)
{
	Command = process;
	struct sigaction action {
	};
	action.sa_handler = PassOn;
	sigemptyset(&action.sa_mask);
	for (int signal : {SIGINT, SIGTERM, SIGHUP})
		sigaction(signal, &action, nullptr);
}

int EndedStatus(int waited, char *what, size_t size)
{
	if (waited == 0)
		return 0;
	if (waited > 0) {
		std::snprintf(what, size, "ended with status %d", waited);
		return waited;
	}
	std::snprintf(what, size, "was ended by signal %d (status %d)", -waited, 128 - waited);
	return 128 - waited;
}
