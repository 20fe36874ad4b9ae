// SPDX-License-Identifier: MIT
// The command's end on Windows: its job object ends it with the decoder, and
// its exit code is the status, whatever its size. Ctrl-C, Ctrl-Break, a
// closed console and the request to end of the decoder's own starter are
// passed on as a request to the command (a runner then ends DOSBox and
// removes its folder), which is given the build's grace period before the
// decoder ends as Ctrl-C ends a program, and its job with it.
#include "decode/command_ending.h"

#include "process/process.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

static Process *Command;
static std::atomic<bool> Passing{false};

// Asks the command to end, once, waits until it has (or the grace period is
// over), and ends the decoder.
static void PassOn(int signal)
{
	if (Passing.exchange(true))
		return;
	SignalProcess(Command, signal);
	int status = 0;
	WaitForProcessFor(Command, BuildGraceMilliseconds, status);
	ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The console's events, on a thread of the system's: each ends the decoder
// once the command has been passed it.
static BOOL WINAPI OnControl(DWORD event)
{
	PassOn(event == CTRL_BREAK_EVENT ? SIGBREAK : event == CTRL_C_EVENT ? SIGINT : SIGTERM);
	return TRUE;
}

static void OnRequest()
{
	PassOn(SIGTERM);
}

void AskCommandToEnd(Process *process)
{
	SignalProcess(process, SIGTERM);
	int status = 0;
	WaitForProcessFor(process, BuildGraceMilliseconds, status);
}

void PassInterruptsOn(Process *process)
{
	Command = process;
	SetConsoleCtrlHandler(OnControl, TRUE);
	ListenForEndRequest(OnRequest);
}

// The command's end while an interrupt is passed on is the interrupt's: the
// decoder waits for PassOn to end it.
int EndedStatus(int waited, char *what, size_t size)
{
	if (Passing)
		Sleep(INFINITE);
	if (waited == 0)
		return 0;
	unsigned code = static_cast<unsigned>(waited);
	if (code > 255)
		std::snprintf(what, size, "ended with status 0x%08X", code);
	else
		std::snprintf(what, size, "ended with status %u", code);
	return waited;
}
