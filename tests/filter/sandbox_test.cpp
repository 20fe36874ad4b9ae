// SPDX-License-Identifier: MIT
// The filter's confinement, seen from outside: a call it does not need kills
// it, a normal run and a failing one make only the allowed calls; and, for
// all three programs, inherited descriptors are closed and a kernel that
// refuses seccomp stops them before any output.
#include "support/run_program.h"
#include "support/sandbox_probe.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

static const std::string Filter = ASMFILTER_PATH;
static const std::string Sample = std::string(ASMFILTER_SOURCE_DIR) + "/examples/session.log";

static constexpr bool SandboxBuilt = ASMFILTER_SANDBOX_BUILT;
static const char *const NoSandbox =
    "this build has the sandbox off (ASMFILTER_SANDBOX=OFF): nothing to prove";

TEST(Sandbox, OpeningAFileAfterStartKillsTheFilter)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	const std::string input = ReadFile(Sample);
	// The injected call does create the file in a program that is not confined.
	OpenAfterStartProbe p = ProbeOpenAfterStart(Filter, {}, input, 0);
	ASSERT_TRUE(p.Control.Reached && p.ControlCreated) << "the injected call did not create the file";
	ASSERT_TRUE(p.Confined.Reached) << "the program never read its input";
	EXPECT_EQ(p.Confined.Signal, SIGSYS) << "the call returned " << p.Confined.Result;
	EXPECT_FALSE(p.ConfinedCreated) << "the filter created the file";
}

struct TracedCase {
	const char *Name;
	InputKind In;
	OutputKind Out;
	int ExitStatus;
};

TEST(Sandbox, TracedRunsMakeOnlyTheAllowedCalls)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	if (access(StracePath.c_str(), X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	const std::vector<std::string> allowed = {
	    "read(0, ",
	    "write(1, ",
	    "rt_sigaction(SIGINT, ",
	    "rt_sigaction(SIGPIPE, ",
	    "rt_sigaction(SIGXFSZ, ",
	    "rt_sigreturn(",
	    "exit_group(",
	    "exit(",
	};
	const TracedCase cases[] = {
	    {"the sample to a file", InputKind::File, OutputKind::File, 0},
	    {"the sample to /dev/full", InputKind::Pipe, OutputKind::DevFull, 28},
	    {"the sample to a pipe nobody reads", InputKind::Pipe, OutputKind::ClosedPipe, 32},
	    {"a directory as input", InputKind::Directory, OutputKind::File, 21},
	};
	for (const TracedCase &c : cases) {
		RunOptions options;
		options.Input = ReadFile(Sample);
		options.In = c.In;
		options.Out = c.Out;
		std::string trace;
		RunResult r = RunTraced(Filter, options, trace);
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name << "\n" << r.Errors;
		CallsAfterSandbox after = ReadCallsAfterSandbox(trace);
		ASSERT_TRUE(after.Loaded) << c.Name << ": no seccomp filter was loaded\n" << trace;
		ASSERT_FALSE(after.Calls.empty()) << c.Name;
		EXPECT_EQ(after.Calls.back().rfind("exit_group(", 0), 0u) << c.Name << "\n" << trace;
		for (const std::string &call : CallsNotAllowed(after.Calls, allowed))
			ADD_FAILURE() << c.Name << ": a call outside the sandbox: " << call;
	}
}

// Where the kernel refuses seccomp no program runs: nothing on standard
// output, where the host or a script would look for a stream or messages,
// the reason on standard error, and the program's status for it.
TEST(Sandbox, KernelWithoutSeccompStopsEachProgramBeforeAnyOutput)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	RunOptions filterRun;
	filterRun.Input = ReadFile(Sample);
	const std::string stream = RunProgram(Filter, filterRun).Output;
	struct Program {
		std::string Path;
		std::string Input;
		int ExitStatus;
		const char *Errors;
	};
	const Program programs[] = {
	    {Filter, ReadFile(Sample), 200, "asmfilter: cannot confine itself with seccomp; not started\n"},
	    {ASMFILTER_DECODE_PATH, stream, 2,
	     "asmfilter-decode: cannot confine itself with seccomp; not started\n"},
	    {ASMFILTER_EXPLAIN_PATH, ReadFile(Sample), 2,
	     "asmfilter-explain: cannot confine itself with seccomp; not started\n"},
	};
	for (const Program &p : programs) {
		RunOptions options;
		options.Input = p.Input;
		options.Args = {p.Path};
		RunResult r = RunProgram(WITHOUT_SECCOMP_PATH, options);
		EXPECT_EQ(r.Signal, 0) << p.Path;
		EXPECT_EQ(r.ExitStatus, p.ExitStatus) << p.Path << ": " << r.Errors;
		EXPECT_EQ(r.Output, "") << p.Path;
		EXPECT_EQ(r.Errors, p.Errors) << p.Path;
	}
}

// A descriptor the program only inherited is closed before confinement, so
// that allowing read and write without a test of the descriptor reaches
// nothing but the standard streams and the input.
TEST(Sandbox, InheritedDescriptorsAreClosedBeforeConfinement)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	RunOptions filterRun;
	filterRun.Input = ReadFile(Sample);
	const std::string stream = RunProgram(Filter, filterRun).Output;
	struct Program {
		const char *Name;
		std::string Path;
		std::string Input;
	};
	const Program programs[] = {
	    {"asmfilter", Filter, ReadFile(Sample)},
	    {"asmfilter-decode", ASMFILTER_DECODE_PATH, stream},
	    {"asmfilter-explain", ASMFILTER_EXPLAIN_PATH, ReadFile(Sample)},
	};
	InjectedCall control = InjectAtFirstRead("/bin/cat", {}, "x", 0, Injection::ReadInherited);
	ASSERT_EQ(control.Result, 1) << "the inherited descriptor is not readable where nothing closes it";
	for (const Program &p : programs) {
		InjectedCall confined = InjectAtFirstRead(p.Path, {}, p.Input, 0, Injection::ReadInherited);
		ASSERT_TRUE(confined.Reached) << p.Name;
		EXPECT_EQ(confined.Signal, 0) << p.Name;
		EXPECT_EQ(confined.Result, -EBADF) << p.Name;
	}
}
