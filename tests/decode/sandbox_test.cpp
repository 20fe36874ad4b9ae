// SPDX-License-Identifier: MIT
// The decoder's confinement, seen from outside: a call it does not need kills
// it, of opens only those of folders for reading pass, every output form on
// good and broken streams makes only the allowed calls. (A kernel that
// refuses seccomp is tried for all three programs beside the filter's proofs.)
#include "support/run_program.h"
#include "support/sandbox_probe.h"
#include "support/stream_bytes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// The decoder lists folders to look up file names: once confined, it may
// open a folder for reading only. Any other open ends it with SIGSYS, a
// folder's too when a flag would write, create, truncate or make an unnamed
// file; a regular file opened as a folder is refused by the kernel itself.
TEST(DecoderSandbox, OnlyFoldersOpenForReading)
{
	if (!SandboxBuilt)
		GTEST_SKIP() << NoSandbox;
	const std::string stream = SampleStream();
	char folderTemplate[] = "/tmp/asmfilter-folder-XXXXXX";
	ASSERT_NE(mkdtemp(folderTemplate), nullptr);
	const std::string folder = folderTemplate, file = folder + "/f";
	close(open(file.c_str(), O_WRONLY | O_CREAT, 0600));
	const struct OpenCase {
		const char *Name;
		std::string Path;
		int Flags;
		bool Allowed;
		long Result; // when allowed: 0 for a descriptor, else the negated error
	} cases[] = {
	    {"a file for reading", file, O_RDONLY, false, 0},
	    {"a file for writing", file, O_WRONLY, false, 0},
	    {"a folder for writing", folder, O_DIRECTORY | O_WRONLY, false, 0},
	    {"a folder for reading and writing", folder, O_DIRECTORY | O_RDWR, false, 0},
	    {"a folder, creating", folder, O_DIRECTORY | O_CREAT, false, 0},
	    {"a folder, truncating", folder, O_DIRECTORY | O_TRUNC, false, 0},
	    {"a folder, appending", folder, O_DIRECTORY | O_APPEND, false, 0},
	    {"an unnamed file in a folder", folder, O_TMPFILE | O_RDWR, false, 0},
	    {"a folder for reading", folder, O_DIRECTORY | O_RDONLY, true, 0},
	    {"a file as a folder", file, O_DIRECTORY | O_RDONLY, true, -ENOTDIR},
	};
	for (const OpenCase &c : cases) {
		// The call is made, and does not kill, where nothing confines it.
		InjectedCall control =
		    InjectAtFirstRead("/bin/cat", {}, stream, 0, Injection::Open, c.Path, c.Flags);
		ASSERT_TRUE(control.Reached) << c.Name;
		ASSERT_EQ(control.Signal, 0) << c.Name;
		InjectedCall confined =
		    InjectAtFirstRead(Decoder, {}, stream, 0, Injection::Open, c.Path, c.Flags);
		ASSERT_TRUE(confined.Reached) << c.Name;
		if (!c.Allowed) {
			EXPECT_EQ(confined.Signal, SIGSYS)
			    << c.Name << ": the call returned " << confined.Result;
		} else {
			EXPECT_EQ(confined.Signal, 0) << c.Name;
			EXPECT_EQ(c.Result == 0 ? confined.Result >= 0 : confined.Result == c.Result, true)
			    << c.Name << ": the call returned " << confined.Result;
		}
	}
	unlink(file.c_str());
	rmdir(folder.c_str());
}

// True when a traced openat opens a folder for reading only.
static bool OpensFolderForReading(const std::string &call)
{
	if (call.find("O_DIRECTORY") == std::string::npos || call.find("O_RDONLY") == std::string::npos)
		return false;
	for (const char *flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE"})
		if (call.find(flag) != std::string::npos)
			return false;
	return true;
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
	// A tree in which the sample's names are looked up, one found and one not.
	char treeTemplate[] = "/tmp/asmfilter-tree-XXXXXX";
	ASSERT_NE(mkdtemp(treeTemplate), nullptr);
	const std::string tree = treeTemplate;
	close(open((tree + "/main.asm").c_str(), O_WRONLY | O_CREAT, 0600));
	const std::vector<std::vector<std::string>> forms = {
	    {}, {"--json"}, {"--records"}, {"--sarif"}, {"--github"}};
	const TracedCase cases[] = {
	    {"the sample looked up in a tree", sample, false, {"--dir", tree}, OutputKind::File, 0},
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
			    "openat(AT_FDCWD, ",
			    "getdents64(",
			    "close(",
			    "rt_sigreturn(",
			    "exit_group(",
			    "exit(",
			};
			for (const std::string &call : CallsNotAllowed(after.Calls, allowed))
				ADD_FAILURE() << name << ": a call outside the sandbox: " << call;
			bool listed = false;
			for (const std::string &call : after.Calls) {
				if (call.rfind("openat(", 0) != 0)
					continue;
				EXPECT_TRUE(OpensFolderForReading(call)) << name << ": " << call;
				listed = listed || call.find("\"" + tree + "\"") != std::string::npos;
			}
			// The lookup did run confined; the records form looks up nothing.
			if (c.Args.size() == 2 && c.Args[1] == tree) {
				EXPECT_EQ(listed, form.empty() || form[0] != "--records") << name << "\n"
				                                                          << trace;
			}
		}
	}
	unlink((tree + "/main.asm").c_str());
	rmdir(tree.c_str());
}
