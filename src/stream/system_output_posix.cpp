// SPDX-License-Identifier: MIT
// Standard output through write(2) and fstat(2): no stdio, nothing buffered
// behind the channel's back.
#include "stream/system_output.h"

#include "stream/io_state.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

long SystemWrite(const unsigned char *bytes, long n)
{
	for (;;) {
		ssize_t written = write(1, bytes, static_cast<size_t>(n));
		if (written >= 0)
			return static_cast<long>(written);
		if (errno != EINTR || BreakRequested)
			return -static_cast<long>(errno);
	}
}

bool SystemOutputIsDevice()
{
	struct stat st;
	if (fstat(1, &st) != 0)
		return false;
	return S_ISCHR(st.st_mode);
}
