// The filter's confinement: after start-up it may only read standard input,
// write standard output, give its signal handlers back and exit. Any other
// system call kills the process with SIGSYS.
#include "filter/system.h"

#ifdef ASMFILTER_SANDBOX
#include "filter/termination.h"

#include <csignal>
#include <seccomp.h>
#include <unistd.h>

// Allows read on descriptor 0, write on descriptor 1, rt_sigaction for the
// three signals the run takes over, the return from the interrupt handler and
// the exit. The context is never released: freeing it inside the sandbox
// could make the allocator give memory back, a call that is not allowed.
static bool LoadSandbox()
{
	scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_KILL_PROCESS);
	if (ctx == nullptr)
		return false;
	if (seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
		return false;
	int failed = 0;
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(read), 1, SCMP_A0(SCMP_CMP_EQ, 0));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 1));
	static constexpr int Taken[] = {SIGINT, SIGPIPE, SIGXFSZ};
	for (int sig : Taken)
		failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), 1,
		                           SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(sig)));
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(rt_sigreturn), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(exit_group), 0);
	failed |= seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(exit), 0);
	if (failed != 0)
		return false;
	return seccomp_load(ctx) == 0;
}

// A filter that cannot confine itself does not run: standard output stays
// empty, so the host cannot take it for a stream, the reason goes to standard
// error, and the run ends with a status of its own.
void EnterSandbox()
{
	if (LoadSandbox())
		return;
	static constexpr char Message[] = "asmfilter: cannot confine itself with seccomp; not started\n";
	ssize_t ignored = write(2, Message, sizeof Message - 1);
	(void)ignored;
	GiveBackHandlers();
	EndProcess(SandboxExitStatus);
}
#else
// Built without the sandbox: the run stays unconfined.
void EnterSandbox() {}
#endif
