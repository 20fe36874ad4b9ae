// The decoder's confinement: once its input is open and its converter ready,
// it may only read that input, write standard output and standard error,
// list folders to look up file names, and exit. Any other system call kills
// the process with SIGSYS.
#include "decode/sandbox.h"

#ifdef ASMFILTER_SANDBOX
#include "decode/output.h"

#include <cstdlib>
#include <fcntl.h>
#include <seccomp.h>

// An open that names a folder for reading only: O_DIRECTORY set, and none of
// the flags that write, create, truncate or make an unnamed file.
static constexpr scmp_datum_t FolderOpenMask =
    O_DIRECTORY | O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | 0x400000 /* __O_TMPFILE */;

// Allows read on the input, write on descriptors 1 and 2, read-only opens of
// folders with their listing and close, the return from a signal handler and
// the exit. The context is never released: freeing it
// inside the sandbox could make the allocator give memory back, a call that
// is not allowed.
static bool LoadSandbox(int inputFd)
{
	scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_KILL_PROCESS);
	if (ctx == nullptr)
		return false;
	if (seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
		return false;
	int failed = 0;
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(read), 1,
	                           SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(inputFd)));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 1));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 2));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
	                           SCMP_A2(SCMP_CMP_MASKED_EQ, FolderOpenMask, O_DIRECTORY));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(getdents64), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(close), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(rt_sigreturn), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(exit_group), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(exit), 0);
	if (failed != 0)
		return false;
	return seccomp_load(ctx) == 0;
}

// A decoder that cannot confine itself does not run: it has written nothing
// yet, says why on standard error and ends as in any other trouble.
void EnterDecoderSandbox(int inputFd)
{
	if (LoadSandbox(inputFd))
		return;
	SayError("cannot confine itself with seccomp; not started");
	std::exit(2);
}
#else
// Built without the sandbox: the decoder stays unconfined.
void EnterDecoderSandbox(int /*inputFd*/) {}
#endif
