// SPDX-License-Identifier: MIT
// The decoder's confinement: once its input is open and its converter ready,
// it may only read and write the descriptors it has, list folders to look up
// file names, and exit. Any other system call kills the process with SIGSYS.
#include "decode/sandbox.h"

#include "decode/output.h"
#include "sandbox/seccomp_program.h"

#include <cstdlib>
#include <fcntl.h>

using namespace seccomp_program;

// The flags an open of a folder is looked at for: it must have O_DIRECTORY
// and none of those that write, create, truncate or make an unnamed file
// (__O_TMPFILE, whose bit O_TMPFILE sets beside O_DIRECTORY). No regular file
// opens so, and a folder's descriptor cannot be read or written.
static constexpr std::uint32_t FolderOpenFlags =
    O_DIRECTORY | O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | 0x400000;

// The whole policy. Once confined only the standard streams and the input are
// open, and nothing can open another but a folder for listing, so read and
// write need no test of their descriptor.
// clang-format off
static constexpr auto DecoderPolicy = Program(
    OnlyThisArchitecture(),
    // Reading the stream: standard input or the file named.
    AllowCall(SYS_read),
    // The output on standard output, messages on standard error.
    AllowCall(SYS_write),
    // Opening a folder, for reading only, to look up file names.
    AllowCallWithFlags(SYS_openat, 2, FolderOpenFlags, O_DIRECTORY),
    // Listing that folder's names, and closing it.
    AllowCall(SYS_getdents64), AllowCall(SYS_close),
    // Leaving a signal handler.
    AllowCall(SYS_rt_sigreturn),
    // Ending the process.
    AllowCall(SYS_exit_group), AllowCall(SYS_exit),
    // Anything else.
    Otherwise(Kill));

// Running a command adds what its end takes: waiting for it, passing an
// interrupt on to its group (kill) and ending the decoder by that signal
// afterwards (the handler's reset and raise).
static constexpr auto CommandPolicy = Program(
    OnlyThisArchitecture(),
    AllowCall(SYS_read), AllowCall(SYS_write),
    AllowCallWithFlags(SYS_openat, 2, FolderOpenFlags, O_DIRECTORY),
    AllowCall(SYS_getdents64), AllowCall(SYS_close),
    AllowCall(SYS_rt_sigreturn),
    AllowCall(SYS_waitid),
    AllowCall(SYS_kill), AllowCall(SYS_rt_sigaction), AllowCall(SYS_rt_sigprocmask),
    AllowCall(SYS_getpid), AllowCall(SYS_gettid), AllowCall(SYS_tgkill),
    AllowCall(SYS_exit_group), AllowCall(SYS_exit),
    Otherwise(Kill));
// clang-format on

// A decoder that cannot confine itself does not run: it has written nothing
// yet, says why on standard error and ends as in any other trouble.
void EnterDecoderSandbox(int inputFd, bool runsCommand)
{
	CloseInheritedDescriptors(inputFd);
	if (runsCommand ? InstallSyscallFilter(CommandPolicy.data(), CommandPolicy.size())
	                : InstallSyscallFilter(DecoderPolicy.data(), DecoderPolicy.size()))
		return;
	SayError("cannot confine itself with seccomp; not started");
	std::exit(2);
}
