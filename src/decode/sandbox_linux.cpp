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
// clang-format on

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
