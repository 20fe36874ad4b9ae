// SPDX-License-Identifier: MIT
// The pieces the programs' policies are made of, loaded into the real kernel
// in a child process: each call is allowed or kills the child as its rule
// says, and a rule that tests an argument leaves the rules after it working.
#include "sandbox/seccomp_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace seccomp_program;

static constexpr std::uint32_t OpenFlagsTested =
    O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_DIRECTORY | O_TMPFILE;

static constexpr auto TestPolicy =
    Program(OnlyThisArchitecture(), AllowCall(SYS_write),
            AllowCallWithArgumentIn(SYS_rt_sigaction, 0, SIGINT, SIGPIPE, SIGXFSZ),
            AllowCallWithFlags(SYS_openat, 2, OpenFlagsTested, O_DIRECTORY | O_RDONLY),
            // After the rules that test arguments: the call number must still be
            // the one compared.
            AllowCall(SYS_getppid), AllowCall(SYS_exit_group), Otherwise(Kill));

// The i386 interface's call 1 is exit; in the 64-bit numbering 1 is write,
// which the policy allows. Only a test of the architecture stops it.
static long ForeignExit()
{
#if defined(__x86_64__)
	long call = 1, status = 77;
	asm volatile("int $0x80" : "+a"(call) : "b"(status) : "memory");
	return call;
#else
	return -ENOSYS;
#endif
}

struct CallCase {
	const char *Name;
	long (*Call)();
	bool Allowed;
};

static const CallCase Cases[] = {
    {"write", [] { return static_cast<long>(write(1, "", 0)); }, true},
    {"getppid, after the rules that test arguments", [] { return static_cast<long>(getppid()); }, true},
    {"getpid, which no rule names", [] { return static_cast<long>(syscall(SYS_getpid)); }, false},
    {"rt_sigaction of SIGINT", [] { return syscall(SYS_rt_sigaction, SIGINT, nullptr, nullptr, 8); }, true},
    {"rt_sigaction of SIGXFSZ", [] { return syscall(SYS_rt_sigaction, SIGXFSZ, nullptr, nullptr, 8); }, true},
    {"rt_sigaction of SIGUSR1", [] { return syscall(SYS_rt_sigaction, SIGUSR1, nullptr, nullptr, 8); },
     false},
    {"openat of a folder for reading",
     [] { return syscall(SYS_openat, AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }, true},
    {"openat of a folder for writing",
     [] { return syscall(SYS_openat, AT_FDCWD, "/", O_WRONLY | O_DIRECTORY); }, false},
    {"openat of a file", [] { return syscall(SYS_openat, AT_FDCWD, "/etc/passwd", O_RDONLY); }, false},
    {"openat of an unnamed file",
     [] { return syscall(SYS_openat, AT_FDCWD, "/tmp", O_TMPFILE | O_RDWR, 0600); }, false},
    {"openat that would create",
     [] { return syscall(SYS_openat, AT_FDCWD, "/x", O_RDONLY | O_DIRECTORY | O_CREAT, 0600); }, false},
    {"an allowed number with the x32 bit", [] { return syscall(0x40000000 | SYS_getppid); }, false},
};

// Runs call in a child confined by the test policy; the child ends with
// status 0 when the call came back.
static int ConfinedCall(long (*call)())
{
	pid_t pid = fork();
	if (pid == 0) {
		if (!InstallSyscallFilter(TestPolicy.data(), TestPolicy.size()))
			_exit(2);
		call();
		syscall(SYS_exit_group, 0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return status;
}

TEST(SeccompProgram, EachCallIsAllowedOrKilledAsItsRuleSays)
{
	for (const CallCase &c : Cases) {
		int status = ConfinedCall(c.Call);
		if (c.Allowed) {
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
			    << c.Name << ": status " << status;
		} else {
			EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
			    << c.Name << ": status " << status;
		}
	}
}

TEST(SeccompProgram, AnotherArchitecturesCallIsKilled)
{
	// Unconfined, the call ends the child with 77 where the kernel runs such
	// calls at all.
	pid_t pid = fork();
	if (pid == 0) {
		ForeignExit();
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 77)
		GTEST_SKIP() << "this kernel runs no 32-bit calls";
	status = ConfinedCall(ForeignExit);
	EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "status " << status;
}
