// SPDX-License-Identifier: MIT
// The command's end on Windows: its job object ends it with the decoder, and
// its exit code is the status, whatever its size.
#include "decode/command_ending.h"

#include <cstdio>

void PassInterruptsOn(Process *) {}

int EndedStatus(int waited, char *what, size_t size)
{
	if (waited == 0)
		return 0;
	unsigned code = static_cast<unsigned>(waited);
	if (code > 255)
		std::snprintf(what, size, "ended with status 0x%08X", code);
	else
		std::snprintf(what, size, "ended with status %u", code);
	return waited;
}
