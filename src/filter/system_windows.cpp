// SPDX-License-Identifier: MIT
// Standard input through ReadFile, the interrupt (Ctrl-C, Ctrl-Break)
// through a console control handler, and the process exit. Standard input is
// read as raw bytes: the C runtime's text mode would turn CR LF into LF and
// end the data at 0x1A itself.
#include "filter/system.h"

#include "stream/io_state.h"

#include <cstdlib>
#include <windows.h>

static HANDLE MainThread; // the thread that reads and writes, for cancelling its call
static bool HandlerTaken;

// A pipe whose writer has closed it says so as ERROR_BROKEN_PIPE: that is the
// end of its data, not a failure. A call cancelled by the interrupt handler
// (ERROR_OPERATION_ABORTED) is made again unless the interrupt asked for the
// end.
long SystemRead(unsigned char *bytes, long n)
{
	for (;;) {
		DWORD got = 0;
		if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, static_cast<DWORD>(n), &got, nullptr))
			return static_cast<long>(got);
		DWORD error = GetLastError();
		if (error == ERROR_BROKEN_PIPE)
			return 0;
		if (error != ERROR_OPERATION_ABORTED || BreakRequested)
			return -static_cast<long>(error);
	}
}

// Runs on a thread of its own that the system starts for Ctrl-C or
// Ctrl-Break. It only asks for the end and cancels the main thread's read or
// write, as a signal interrupts one on POSIX; the run notices after that call
// and ends through the termination sequence. Other events (the console
// closing, log-off) get the system's handling.
static BOOL WINAPI OnControl(DWORD event)
{
	if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
		return FALSE;
	RequestBreak();
	if (MainThread != nullptr)
		CancelSynchronousIo(MainThread);
	return TRUE;
}

// A process started with Ctrl-C ignored (as a program started in the
// background is) never gets CTRL_C_EVENT, handler or not, so it stays
// ignored. No write ever raises a signal on Windows: a closed pipe and a full
// disk come back from WriteFile as errors.
void TakeOverHandlers()
{
	if (MainThread == nullptr)
		DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0,
		                FALSE, DUPLICATE_SAME_ACCESS);
	HandlerTaken = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

void GiveBackHandlers()
{
	if (HandlerTaken)
		SetConsoleCtrlHandler(OnControl, FALSE);
	HandlerTaken = false;
}

// exit rather than ExitProcess: a coverage or test build still writes what
// the C runtime holds.
void EndProcess(int status)
{
	std::exit(status);
}
