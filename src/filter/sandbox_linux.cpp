// SPDX-License-Identifier: MIT
// The filter's confinement: after start-up it may only read and write its
// standard streams, give its signal handlers back and exit. Any other system
// call kills the process with SIGSYS.
#include "filter/system.h"

#include "filter/termination.h"
#include "sandbox/seccomp_program.h"

#include <csignal>
#include <unistd.h>

using namespace seccomp_program;

// The whole policy. Only descriptors 0, 1 and 2 are open once confined, and
// nothing can open another, so read and write need no test of their
// descriptor: the kernel then answers them from its cache.
// clang-format off
static constexpr auto FilterPolicy = Program(
    OnlyThisArchitecture(),
    // Reading standard input.
    AllowCall(SYS_read),
    // Writing the stream and the failure report on standard output.
    AllowCall(SYS_write),
    // Giving the three handlers taken at start-up back at the end.
    AllowCallWithArgumentIn(SYS_rt_sigaction, 0, SIGINT, SIGPIPE, SIGXFSZ),
    // Returning from the interrupt handler.
    AllowCall(SYS_rt_sigreturn),
    // Ending the process.
    AllowCall(SYS_exit_group), AllowCall(SYS_exit),
    // Anything else.
    Otherwise(Kill));
// clang-format on

// A filter that cannot confine itself does not run: standard output stays
// empty, so the host cannot take it for a stream, the reason goes to standard
// error, and the run ends with a status of its own.
void EnterSandbox()
{
	CloseInheritedDescriptors(-1);
	if (InstallSyscallFilter(FilterPolicy.data(), FilterPolicy.size()))
		return;
	static constexpr char Message[] = "asmfilter: cannot confine itself with seccomp; not started\n";
	ssize_t ignored = write(2, Message, sizeof Message - 1);
	(void)ignored;
	GiveBackHandlers();
	EndProcess(SandboxExitStatus);
}
