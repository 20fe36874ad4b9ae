// The decoder's confinement: once its input is open and its converter ready,
// it may only read and write the descriptors it has and exit. Any other
// system call kills the process with SIGSYS.
#include "decode/sandbox.h"

#include "decode/output.h"
#include "sandbox/seccomp_program.h"

#include <cstdlib>

using namespace seccomp_program;

// The whole policy. Once confined only the standard streams and the input are
// open, and nothing can open another, so read and write need no test of
// their descriptor.
static constexpr auto DecoderPolicy = Program(OnlyThisArchitecture(),
                                              // Reading the stream: standard input or the file named.
                                              AllowCall(SYS_read),
                                              // The output on standard output, messages on standard error.
                                              AllowCall(SYS_write),
                                              // Leaving a signal handler.
                                              AllowCall(SYS_rt_sigreturn),
                                              // Ending the process.
                                              AllowCall(SYS_exit_group), AllowCall(SYS_exit),
                                              // Anything else.
                                              Otherwise(Kill));

// A decoder that cannot confine itself does not run: it has written nothing
// yet, says why on standard error and ends as in any other trouble.
void EnterDecoderSandbox(int inputFd)
{
	CloseInheritedDescriptors(inputFd);
	if (InstallSyscallFilter(DecoderPolicy.data(), DecoderPolicy.size()))
		return;
	SayError("cannot confine itself with seccomp; not started");
	std::exit(2);
}
