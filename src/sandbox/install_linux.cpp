// SPDX-License-Identifier: MIT
// Installing a fixed seccomp program, and closing what a confined program
// does not need.
#include "sandbox/seccomp_program.h"

#include <cerrno>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// seccomp(2) with the filter mode installs the program in one call; the
// no-new-privileges promise before it lets an unprivileged process do so.
bool InstallSyscallFilter(const sock_filter *program, size_t length)
{
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
		return false;
	sock_fprog filter = {static_cast<unsigned short>(length), const_cast<sock_filter *>(program)};
	return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

static constexpr unsigned Last = ~0u;

// Closes the descriptors in [first, last]: close_range(2) in one call where
// the kernel has it, else one by one up to the descriptor limit.
static void CloseRange(unsigned first, unsigned last)
{
	if (first > last || close_range(first, last, 0) == 0)
		return;
	rlimit limit = {};
	unsigned top = 65535;
	if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
	    limit.rlim_cur <= Last)
		top = static_cast<unsigned>(limit.rlim_cur) - 1;
	if (top > last)
		top = last;
	for (unsigned fd = first; fd <= top; ++fd)
		close(static_cast<int>(fd));
}

void CloseInheritedDescriptors(int keep)
{
	if (keep < 3) {
		CloseRange(3, Last);
		return;
	}
	CloseRange(3, static_cast<unsigned>(keep) - 1);
	CloseRange(static_cast<unsigned>(keep) + 1, Last);
}
