// SPDX-License-Identifier: MIT
// The explainer's confinement, seen from outside: a call it does not need
// kills it, and its runs make only the allowed calls. (A kernel that refuses
// seccomp is tried for all three programs beside the filter's proofs.)
#include "support/run_program.h"
#include "support/sandbox_probe.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

// Runs the explainer as a child process and judges its confinement by how the child ends and by
// the system calls it makes. One test injects a file-creating call and compares a control run with
// a confined one; the other runs a table of inputs and outputs under strace and checks the calls
// made after the filter is loaded. Both skip when the build has the sandbox off.
static const std::string Explain = ASMFILTER_EXPLAIN_PATH;
static const std::string Sample = std::string(ASMFILTER_SOURCE_DIR) + "/examples/session.log";

static constexpr bool SandboxBuilt = ASMFILTER_SANDBOX_BUILT;
static const char *const NoSandbox =
    "this build has the sandbox off (ASMFILTER_SANDBOX=OFF): nothing to prove";

TEST(ExplainSandbox, OpeningAFileAfterStartKillsTheExplainer)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	OpenAfterStartProbe p = ProbeOpenAfterStart(Explain, {}, ReadFile(Sample), 0);
	// The control run has to create the file first: if the injected call failed there too, a
	// missing file in the confined run would prove nothing.
	ASSERT_TRUE(p.Control.Reached && p.ControlCreated) << "the injected call did not create the file";
	ASSERT_TRUE(p.Confined.Reached) << "the program never read its input";
	EXPECT_EQ(p.Confined.Signal, SIGSYS) << "the call returned " << p.Confined.Result;
	EXPECT_FALSE(p.ConfinedCreated) << "the explainer created the file";
}

struct TracedCase {
	const char *Name;
	std::vector<std::string> Args;
	bool AsFile; // the sample named on the command line (descriptor 3) or on standard input
	InputKind In;
	OutputKind Out;
	int ExitStatus;
};

TEST(ExplainSandbox, TracedRunsMakeOnlyTheAllowedCalls)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	if (access(StracePath.c_str(), X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	const TracedCase cases[] = {
	    {"the sample on standard input", {}, false, InputKind::Pipe, OutputKind::Pipe, 0},
	    {"the sample as a file, as JSON", {"--json"}, true, InputKind::Pipe, OutputKind::File, 0},
	    {"the sample in CP850", {"--encoding", "CP850"}, true, InputKind::Pipe, OutputKind::File, 0},
	    {"a directory as input", {}, false, InputKind::Directory, OutputKind::File, 2},
	    {"the sample to /dev/full", {}, false, InputKind::Pipe, OutputKind::DevFull, 2},
	};
	for (const TracedCase &c : cases) {
		RunOptions options;
		options.Args = c.Args;
		options.In = c.In;
		options.Out = c.Out;
		if (c.AsFile)
			options.Args.push_back(Sample);
		else
			options.Input = ReadFile(Sample);
		std::string trace;
		RunResult r = RunTraced(Explain, options, trace);
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name << "\n" << r.Errors;
		CallsAfterSandbox after = ReadCallsAfterSandbox(trace);
		ASSERT_TRUE(after.Loaded) << c.Name << ": no seccomp filter was loaded\n" << trace;
		// back() on an empty vector is undefined, so this has to stop the test before the next
		// check.
		ASSERT_FALSE(after.Calls.empty()) << c.Name;
		// Searching at position 0 alone makes this a prefix test: 0 means the last call is
		// exit_group, and anything else gives npos.
		EXPECT_EQ(after.Calls.back().rfind("exit_group(", 0), 0u) << c.Name << "\n" << trace;
		// The prefixes name the descriptor too: a run given the file by name may read 3 but not 0,
		// and the reverse holds for standard input.
		const std::vector<std::string> allowed = {
		    c.AsFile ? "read(3, " : "read(0, ", "write(1, ", "write(2, ", "exit_group(", "exit(",
		};
		for (const std::string &call : CallsNotAllowed(after.Calls, allowed))
			ADD_FAILURE() << c.Name << ": a call outside the sandbox: " << call;
	}
}
