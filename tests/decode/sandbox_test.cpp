// The decoder's confinement, seen from outside: a call it does not need kills
// it, every output form on good and broken streams makes only the allowed
// calls, and a kernel that refuses seccomp stops it before any output.
#include "support/run_program.h"
#include "support/sandbox_probe.h"
#include "support/stream_bytes.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Filter = ASMFILTER_PATH;

static constexpr bool SandboxBuilt = ASMFILTER_SANDBOX_BUILT;
static const char *const NoSandbox =
    "this build has the sandbox off (ASMFILTER_SANDBOX=OFF): nothing to prove";

// The filter's stream of the bundled sample.
static std::string SampleStream()
{
	RunOptions options;
	options.Input = ReadFile(std::string(ASMFILTER_SOURCE_DIR) + "/examples/session.log");
	return RunProgram(Filter, options).Output;
}

TEST(DecoderSandbox, OpeningAFileAfterStartKillsTheDecoder)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	const std::string stream = SampleStream();
	// The injected call does create the file in a program that is not confined.
	OpenAfterStartProbe p = ProbeOpenAfterStart(Decoder, {}, stream, 0);
	ASSERT_TRUE(p.Control.Reached && p.ControlCreated) << "the injected call did not create the file";
	ASSERT_TRUE(p.Confined.Reached) << "the program never read its input";
	EXPECT_EQ(p.Confined.Signal, SIGSYS) << "the call returned " << p.Confined.Result;
	EXPECT_FALSE(p.ConfinedCreated) << "the decoder created the file";
}

struct TracedCase {
	const char *Name;
	std::string Stream;
	bool AsFile; // named on the command line (read as descriptor 3) or on standard input
	std::vector<std::string> Args;
	OutputKind Out;
	int ExitStatus;
};

TEST(DecoderSandbox, EveryFormMakesOnlyTheAllowedCalls)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	if (access(StracePath.c_str(), X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	const std::string sample = SampleStream();
	const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--records"}};
	const TracedCase cases[] = {
	    {"the sample on standard input", sample, false, {}, OutputKind::Pipe, 0},
	    {"the sample as a file", sample, true, {}, OutputKind::File, 0},
	    {"the sample in CP850, failing on warnings",
	     sample,
	     false,
	     {"--encoding", "CP850", "--fail-on", "warning"},
	     OutputKind::File,
	     4},
	    {"a stream cut in a text", sample.substr(0, 40), false, {}, OutputKind::File, 1},
	    {"a stream the filter stopped",
	     Signature + "Runtime error 028 at 0002:0001.\r\n",
	     true,
	     {},
	     OutputKind::File,
	     3},
	    {"the sample to /dev/full", sample, false, {}, OutputKind::DevFull, 2},
	};
	for (const std::vector<std::string> &form : forms) {
		for (const TracedCase &c : cases) {
			std::string name = std::string(c.Name) + (form.empty() ? "" : ", " + form[0]);
			std::string file;
			RunOptions options;
			options.Args = form;
			options.Args.insert(options.Args.end(), c.Args.begin(), c.Args.end());
			options.Out = c.Out;
			if (c.AsFile) {
				file = WriteTempFile(c.Stream);
				options.Args.push_back(file);
			} else {
				options.Input = c.Stream;
			}
			std::string trace;
			RunResult r = RunTraced(Decoder, options, trace);
			if (!file.empty())
				unlink(file.c_str());
			EXPECT_EQ(r.ExitStatus, c.ExitStatus) << name << "\n" << r.Errors;
			CallsAfterSandbox after = ReadCallsAfterSandbox(trace);
			ASSERT_TRUE(after.Loaded) << name << ": no seccomp filter was loaded\n" << trace;
			ASSERT_FALSE(after.Calls.empty()) << name;
			EXPECT_EQ(after.Calls.back().rfind("exit_group(", 0), 0u) << name << "\n" << trace;
			const std::vector<std::string> allowed = {
			    c.AsFile ? "read(3, " : "read(0, ",
			    "write(1, ",
			    "write(2, ",
			    "rt_sigreturn(",
			    "exit_group(",
			    "exit(",
			};
			for (const std::string &call : CallsNotAllowed(after.Calls, allowed))
				ADD_FAILURE() << name << ": a call outside the sandbox: " << call;
		}
	}
}

// Where the kernel refuses seccomp the decoder does not run: nothing on
// standard output, the reason on standard error, and the status of trouble.
TEST(DecoderSandbox, KernelWithoutSeccompStopsTheDecoderBeforeAnyOutput)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	RunOptions options;
	options.Input = SampleStream();
	options.Args = {Decoder};
	RunResult r = RunProgram(WITHOUT_SECCOMP_PATH, options);
	EXPECT_EQ(r.Signal, 0);
	EXPECT_EQ(r.ExitStatus, 2) << r.Errors;
	EXPECT_EQ(r.Output, "");
	EXPECT_EQ(r.Errors, "asmfilter-decode: cannot confine itself with seccomp; not started\n");
}
