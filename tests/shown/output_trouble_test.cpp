// SPDX-License-Identifier: MIT
// Output that cannot be written ends the decoder and the explainer with
// status 2 and one line on standard error, never by a signal; an input the
// decoder cannot open still gives the CI forms their whole output.
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

// Runs the built programs as child processes and checks how they end and what they write. One test
// puts each output failure in turn under the decoder and the explainer; the other gives the
// decoder a path it cannot open and reads the report it still produces. They share nothing but the
// program paths.
static const std::string Filter = ASMFILTER_PATH;
static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Explainer = ASMFILTER_EXPLAIN_PATH;

TEST(OutputTrouble, EndsWithStatusTwoAndOneLine)
{
	const std::string log = ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log");
	RunOptions filterRun;
	filterRun.Input = log;
	// The decoder reads the filter's stream, not the log, so the filter runs first, with its
	// output intact.
	const std::string stream = RunProgram(Filter, filterRun).Output;

	struct Trouble {
		const char *Name;
		OutputKind Out;
		long FileSizeLimit;
		const char *Error; // strerror of the failed write
	} troubles[] = {
	    {"the reader has gone", OutputKind::ClosedPipe, -1, "Broken pipe"},
	    {"past the file-size limit", OutputKind::File, 100, "File too large"},
	    {"a full device", OutputKind::DevFull, -1, "No space left on device"},
	};
	struct Program {
		const char *Name;
		// References, not copies: the stream and the log must outlive this table.
		const std::string &Path;
		const std::string &Input;
	} programs[] = {
	    {"asmfilter-decode", Decoder, stream},
	    {"asmfilter-explain", Explainer, log},
	};
	for (const Trouble &t : troubles) {
		for (const Program &p : programs) {
			std::string what = std::string(p.Name) + ", " + t.Name;
			RunOptions options;
			options.Input = p.Input;
			options.Out = t.Out;
			options.FileSizeLimit = t.FileSizeLimit;
			RunResult r = RunProgram(p.Path, options);
			// By default a write to a closed pipe raises SIGPIPE and one past the size limit
			// SIGXFSZ, and either ends the process. Signal 0 shows that the write came back with
			// an error instead.
			EXPECT_EQ(r.Signal, 0) << what;
			EXPECT_EQ(r.ExitStatus, 2) << what;
			EXPECT_EQ(r.Errors, std::string(p.Name) + ": cannot write: " + t.Error + "\n")
			    << what;
			EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), 1) << what;
		}
	}
}

TEST(OutputTrouble, AnInputThatCannotBeOpenedStillEndsTheCiForms)
{
	const std::string missing = "/nonexistent/messages";
	const std::string said = "cannot open '" + missing + "': No such file or directory";

	RunOptions sarif;
	sarif.Args = {"--sarif", missing};
	RunResult log = RunProgram(Decoder, sarif);
	EXPECT_EQ(log.ExitStatus, 2);
	EXPECT_EQ(log.Errors, "asmfilter-decode: " + said + "\n");
	// With exceptions off, malformed JSON gives a discarded value, so the assertion below can
	// print the output.
	nlohmann::json parsed = nlohmann::json::parse(log.Output, nullptr, false);
	ASSERT_FALSE(parsed.is_discarded()) << log.Output;
	const nlohmann::json &run = parsed["runs"][0];
	// The list must be there though empty; the failure shows only in the invocation.
	EXPECT_EQ(run["results"], nlohmann::json::array());
	EXPECT_EQ(run["invocations"][0]["executionSuccessful"], false);
	EXPECT_EQ(run["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"], said);

	RunOptions github;
	github.Args = {"--github", missing};
	RunResult commands = RunProgram(Decoder, github);
	EXPECT_EQ(commands.ExitStatus, 2);
	EXPECT_EQ(commands.Errors, "asmfilter-decode: " + said + "\n");
	EXPECT_EQ(commands.Output, "::error title=asmfilter-decode::" + said + "\n");
}
