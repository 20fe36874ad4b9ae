// SPDX-License-Identifier: MIT
// The command started through the process room, before the decoder confines
// itself (a confinement would be inherited), and waited for at the end.
#include "decode/command.h"

#include "decode/command_ending.h"
#include "decode/output.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "process/process.h"

#include <cstdio>
#include <string>
#include <vector>

static Process *Command;

// The decoder's output is gone: the command is asked to end with it rather
// than write on to a pipe nobody reads.
static void EndCommand()
{
	AskCommandToEnd(Command);
}

bool StartCommand(char **words, int count, int &inputFd, char *problem, size_t size)
{
	std::vector<std::string> argv(words, words + count);
	std::string error;
	PipeEnd readEnd = NoPipe, writeEnd = NoPipe;
	if (!MakePipe(readEnd, writeEnd, error)) {
		std::snprintf(problem, size, "cannot make a pipe for '%s': %s", Said(words[0]).Text,
		              error.c_str());
		return false;
	}
	Command = StartProcess(argv, ".", NoPipe, writeEnd, StandardErrorEnd(), error);
	ClosePipe(writeEnd);
	if (Command == nullptr) {
		ClosePipe(readEnd);
		std::snprintf(problem, size, "cannot run '%s': %s", Said(words[0]).Text, error.c_str());
		return false;
	}
	PassInterruptsOn(Command);
	WhenOutputFails(EndCommand);
	int hostError = 0;
	inputFd = HostTakeInput(readEnd, hostError);
	if (inputFd < 0) {
		std::snprintf(problem, size, "cannot read '%s': %s", Said(words[0]).Text,
		              HostErrorText(hostError));
		EndCommand();
		return false;
	}
	return true;
}

int WaitForCommand(char *what, size_t size)
{
	return EndedStatus(WaitForProcess(Command), what, size);
}
