// SPDX-License-Identifier: MIT
// Standard output through WriteFile and GetFileType: raw bytes, never the C
// runtime's text mode, and nothing buffered behind the channel's back.
#include "stream/system_output.h"

#include "stream/io_state.h"

#include <windows.h>

// A call cancelled by the interrupt handler is made again unless the
// interrupt asked for the end; any other failure gives GetLastError's code.
long SystemWrite(const unsigned char *bytes, long n)
{
	for (;;) {
		DWORD written = 0;
		if (WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(n), &written,
		              nullptr))
			return static_cast<long>(written);
		DWORD error = GetLastError();
		if (error != ERROR_OPERATION_ABORTED || BreakRequested)
			return -static_cast<long>(error);
	}
}

// A console and NUL are character devices, as a terminal is on POSIX.
bool SystemOutputIsDevice()
{
	return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}
