// SPDX-License-Identifier: MIT
// DOS file names from the stream shown as the paths of the host files they
// mean, on a real tree of lower-case and mixed-case files: the rules of the
// lookup in one table, then the same paths in every form that names a file.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const std::string Decoder = ASMFILTER_DECODE_PATH;

// A temporary tree, removed again at the end of the test.
class NameTree : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		char name[] = "/tmp/asmfilter-names-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		Root = name;
		for (const char *folder : {"/inc", "/Src", "/Src/Sub", "/elsewhere", "/\u8868"})
			ASSERT_EQ(mkdir((Root + folder).c_str(), 0700), 0);
		for (const char *file : {"/boot.asm", "/inc/disk.inc", "/Src/Sub/Neu.asm", "/\u00fcber.asm",
		                         "/Twin.asm", "/twin.asm", "/\u8868/sub.asm"})
			close(open((Root + file).c_str(), O_WRONLY | O_CREAT, 0600));
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + Root + "'";
		ASSERT_EQ(std::system(command.c_str()), 0);
	}

	// The decoder run in folder on a stream that names file, in the form
	// the arguments choose.
	RunResult Decode(const std::string &folder, const std::string &file,
	                 const std::vector<std::string> &args) const
	{
		RunOptions options;
		options.Input = Stream(FileRecord(file) + Diagnostic(7, "Fehler", "x"));
		options.Args = {"-C", folder, Decoder};
		options.Args.insert(options.Args.end(), args.begin(), args.end());
		return RunProgram("/usr/bin/env", options);
	}

	std::string Root;
};

TEST_F(NameTree, EachPartIsLookedUpInItsFolder)
{
	const std::string r = Root;
	struct NameCase {
		const char *Name;
		std::string Folder; // where the decoder runs
		std::vector<std::string> Args;
		std::string File; // as the stream has it
		std::string Shown;
	} cases[] = {
	    {"upper case of a lower-case file", r, {}, "BOOT.ASM", "boot.asm"},
	    {"folders after backslashes", r, {}, "INC\\DISK.INC", "inc/disk.inc"},
	    {"mixed-case folders", r, {}, "SRC\\SUB\\NEU.ASM", "Src/Sub/Neu.asm"},
	    {"a code page's upper-case umlaut (CP437 9A)",
	     r,
	     {},
	     std::string(1, '\x9a') + "BER.ASM",
	     "\u00fcber.asm"},
	    {"an upper-case umlaut in UTF-8", r, {"--encoding", "UTF-8"}, "\u00dcBER.ASM", "\u00fcber.asm"},
	    {"the same bytes win", r, {}, "twin.asm", "twin.asm"},
	    {"else the first in byte order", r, {}, "TWIN.ASM", "Twin.asm"},
	    {"a folder up: outside the current folder, absolute",
	     r + "/inc",
	     {},
	     "..\\BOOT.ASM",
	     r + "/boot.asm"},
	    {"a folder up from --dir, inside the current folder",
	     r,
	     {"--dir", "inc"},
	     "..\\INC\\.\\DISK.INC",
	     "inc/disk.inc"},
	    {"--dir other than the current folder",
	     r + "/elsewhere",
	     {"--dir", r},
	     "INC\\DISK.INC",
	     r + "/inc/disk.inc"},
	    {"--dir given with a slash at its end",
	     r + "/elsewhere",
	     {"--dir=" + r + "/"},
	     "BOOT.ASM",
	     r + "/boot.asm"},
	    {"a drive given",
	     r + "/elsewhere",
	     {"--drive", "c=" + r},
	     "C:\\SRC\\SUB\\NEU.ASM",
	     r + "/Src/Sub/Neu.asm"},
	    {"a drive given as X:=, its current folder",
	     r + "/elsewhere",
	     {"--drive", "C:=" + r + "/inc"},
	     "c:DISK.INC",
	     r + "/inc/disk.inc"},
	    // In Shift-JIS the character 8868 is 95 5C: its second byte is no
	    // separator.
	    {"a two-byte character whose second byte is 5C (CP932)",
	     r,
	     {"--encoding", "CP932"},
	     "\x95\x5C\\SUB.ASM",
	     "\u8868/sub.asm"},
	    {"a drive not given", r, {"--drive", "D=" + r}, "C:\\BOOT.ASM", "C:\\BOOT.ASM"},
	    {"a name from a root", r, {}, "\\BOOT.ASM", "\\BOOT.ASM"},
	    {"a name not found: the rest as written", r, {}, "INC\\NEW\\DISK.INC", "inc/NEW/DISK.INC"},
	    {"nothing found", r + "/elsewhere", {}, "INC\\DISK.INC", "INC/DISK.INC"},
	    {"--no-resolve", r, {"--no-resolve", "--dir", r}, "INC\\DISK.INC", "INC\\DISK.INC"},
	};
	for (const NameCase &c : cases) {
		RunResult run = Decode(c.Folder, c.File, c.Args);
		EXPECT_EQ(run.Output, c.Shown + ":7: error: Fehler : x\n") << c.Name;
		EXPECT_EQ(WithoutLostNames(run.Errors), "") << c.Name;
		EXPECT_EQ(run.ExitStatus, 0) << c.Name;
	}
}

// The path found in every form that names a file; the records stay raw. A
// path outside the current folder is a file: URI in SARIF.
// A name that leads to no host file is said once, on standard error, with
// the first such name and the option that would help; the status and the
// output stay what they are. A name found, one no option would help (a DOS
// root), the records form and --no-resolve say nothing.
TEST_F(NameTree, NamesThatLeadNowhereAreSaidOnce)
{
	const std::string r = Root;
	struct WarningCase {
		const char *Name;
		std::string Folder;
		std::vector<std::string> Args;
		std::vector<std::string> Files; // as the stream has them, in order
		std::string Warning;            // the line on standard error; empty: none
	} cases[] = {
	    {"every name found", r, {"--drive", "C=."}, {"BOOT.ASM", "C:\\INC\\DISK.INC"}, ""},
	    {"full C:\\ names and no --drive",
	     r,
	     {},
	     {"BOOT.ASM", "C:\\INC\\DISK.INC", "D:\\X.ASM"},
	     "C:\\INC\\DISK.INC names drive C:, which no --drive gives: its messages name no host file "
	     "(--drive C=DIR names the folder that stands for drive C:)"},
	    {"a wrong --drive",
	     r,
	     {"--drive", "C=inc"},
	     {"C:\\INC\\DISK.INC"},
	     "C:\\INC\\DISK.INC is not in the folder --drive gives for drive C: (" + r +
	         "/inc): its messages name no host file (--drive C=DIR names the folder that stands for "
	         "drive C:)"},
	    {"the assembler ran elsewhere, no --dir",
	     r + "/elsewhere",
	     {},
	     {"INC\\DISK.INC", "BOOT.ASM"},
	     "INC\\DISK.INC is not in the current folder (" + r +
	         "/elsewhere): its messages name no host file (--dir DIR names the folder the assembler "
	         "ran in, --drive X=DIR the folder of drive X:)"},
	    {"a wrong --dir",
	     r,
	     {"--dir", "inc"},
	     {"BOOT.ASM"},
	     "BOOT.ASM is not in the folder --dir gives (" + r +
	         "/inc): its messages name no host file (--dir DIR names the folder the assembler ran in)"},
	    {"the right --dir", r + "/elsewhere", {"--dir", ".."}, {"INC\\DISK.INC", "BOOT.ASM"}, ""},
	    {"a DOS root, which no option leads anywhere", r, {}, {"\\BOOT.ASM"}, ""},
	    {"--no-resolve", r + "/elsewhere", {"--no-resolve"}, {"BOOT.ASM"}, ""},
	    {"the records form", r + "/elsewhere", {"--records"}, {"BOOT.ASM"}, ""},
	    {"a banner's file field, no DOS name", r, {}, {"NW-Makroassembler2.0(C)1991"}, ""},
	};
	for (const WarningCase &c : cases) {
		std::string records;
		for (const std::string &file : c.Files)
			records += FileRecord(file) + Diagnostic(7, "Fehler", "x");
		// The banner's line has no number: its file record alone.
		if (c.Files[0].starts_with("NW-"))
			records = FileRecord(c.Files[0]);
		for (const char *failOn : {"none", "error"}) {
			RunOptions options;
			options.Input = Stream(records);
			options.Args = {"-C", c.Folder, Decoder};
			options.Args.insert(options.Args.end(), c.Args.begin(), c.Args.end());
			if (std::string(failOn) == "error")
				options.Args.insert(options.Args.end(), {"--fail-on", "error"});
			RunResult run = RunProgram("/usr/bin/env", options);
			std::string what = std::string(c.Name) + ", --fail-on " + failOn;
			EXPECT_EQ(run.Errors,
			          c.Warning.empty() ? "" : "asmfilter-decode: warning: " + c.Warning + "\n")
			    << what;
			bool banner = c.Files[0].starts_with("NW-");
			EXPECT_EQ(run.ExitStatus, std::string(failOn) == "error" && !banner ? 4 : 0) << what;
			EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'),
			          static_cast<long>(
			              c.Args == std::vector<std::string>{"--records"} ? 4 : c.Files.size()))
			    << what;
		}
	}
}

TEST_F(NameTree, EveryFormNamesThePath)
{
	const std::string elsewhere = Root + "/elsewhere";
	struct FormCase {
		std::string Folder;
		std::string File;
		std::vector<std::string> Args;
		std::string Shown; // the part of the output that names the file
	} cases[] = {
	    {Root, "INC\\DISK.INC", {}, "inc/disk.inc:7:"},
	    {Root, "INC\\DISK.INC", {"--json"}, "{\"file\":\"inc/disk.inc\","},
	    {Root, "INC\\DISK.INC", {"--sarif"}, "\"uri\":\"inc/disk.inc\""},
	    {Root, "INC\\DISK.INC", {"--github"}, "::error file=inc/disk.inc,"},
	    {Root, "INC\\DISK.INC", {"--records"}, "file \"INC\\\\DISK.INC\""},
	    {elsewhere,
	     "INC\\DISK.INC",
	     {"--sarif", "--dir", Root},
	     "\"uri\":\"file://" + Root + "/inc/disk.inc\""},
	    {elsewhere,
	     "Q:\\INC\\DISK.INC",
	     {"--json", "--drive", "Q=" + Root},
	     "{\"file\":\"" + Root + "/inc/disk.inc\","},
	    {elsewhere,
	     "Q:\\INC\\DISK.INC",
	     {"--github", "--drive", "Q=" + Root},
	     "::error file=" + Root + "/inc/disk.inc,"},
	};
	for (const FormCase &c : cases) {
		RunResult run = Decode(c.Folder, c.File, c.Args);
		EXPECT_NE(run.Output.find(c.Shown), std::string::npos) << c.Shown << "\n" << run.Output;
		EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
	}
}

// Bad --dir and --drive values are usage errors.
TEST_F(NameTree, BadFoldersAreUsageErrors)
{
	for (const std::vector<std::string> &args :
	     std::vector<std::vector<std::string>>{{"--dir="},
	                                           {"--dir"},
	                                           {"--drive", "C"},
	                                           {"--drive", "C="},
	                                           {"--drive", "1=/tmp"},
	                                           {"--drive", "CD=/tmp"},
	                                           {"--dir", std::string(4096, 'a')}}) {
		RunResult run = Decode(Root, "A", args);
		EXPECT_EQ(run.ExitStatus, 2) << args.back();
		EXPECT_EQ(run.Output, "") << args.back();
		EXPECT_EQ(run.Errors.rfind("asmfilter-decode: ", 0), 0u) << run.Errors;
	}
}

// Runs the decoder on the stream of records with --dir root under strace,
// and counts how often each folder was opened; empty when strace is missing.
static bool RunCountingOpens(const std::string &records, const std::string &root, RunResult &run,
                             const std::vector<std::string> &folders, std::vector<size_t> &opened)
{
	const std::string strace = "/usr/bin/strace";
	if (access(strace.c_str(), X_OK) != 0)
		return false;
	std::string trace = WriteTempFile("");
	RunOptions options;
	options.Input = Stream(records);
	// LeakSanitizer, in a sanitizer build, will not run under a tracer.
	options.Args = {"-f", "-e",  "trace=openat", "-E",    "ASAN_OPTIONS=detect_leaks=0",
	                "-o", trace, Decoder,        "--dir", root};
	run = RunProgram(strace, options);
	std::string log = ReadFile(trace);
	unlink(trace.c_str());
	opened.clear();
	for (const std::string &folder : folders) {
		size_t n = 0;
		for (size_t at = log.find("\"" + folder + "\""); at != std::string::npos;
		     at = log.find("\"" + folder + "\"", at + 1))
			++n;
		opened.push_back(n);
	}
	return true;
}

// Names that repeat, and many that do not exist, list each folder once, and
// so does every spelling of a folder (".\\", "SUB\\..\\", chains of them):
// the trace of a run over 2000 messages opens the tree's root and its folder
// inc, in which none of the names is found, one time each.
TEST_F(NameTree, EachFolderIsListedOnceHoweverSpelt)
{
	std::string repeated, spelt;
	for (int i = 0; i < 1000; ++i) {
		std::string name = "MISSING" + std::to_string(i) + ".ASM";
		repeated += FileRecord(i % 2 == 0 ? "BOOT.ASM" : "MISSING.ASM") +
		            Diagnostic(1, "Fehler", "x") + FileRecord("INC\\F" + std::to_string(i) + ".INC") +
		            Diagnostic(2, "Fehler", "y");
		std::string spelling = i % 3 == 0   ? ".\\" + name
		                       : i % 3 == 1 ? "INC\\..\\SRC\\..\\.\\" + name
		                                    : name;
		spelt += FileRecord(spelling) + Diagnostic(1, "Fehler", "x") +
		         FileRecord("INC\\.\\..\\INC\\" + name) + Diagnostic(2, "Fehler", "y");
	}
	for (const std::string &records : {repeated, spelt}) {
		RunResult run;
		std::vector<size_t> opened;
		if (!RunCountingOpens(records, Root, run, {Root, Root + "/inc"}, opened))
			GTEST_SKIP() << "strace is not installed";
		EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
		EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 2000);
		EXPECT_EQ(opened, (std::vector<size_t>{1, 1})) << "the root folder, then inc";
	}
}

// Folders whose names do not fit the decoder's fixed store of listings are
// not listed again for every name that is not in them, even when names in
// two of them come in turn: their names' hashes are kept, and only a name
// that may be there has its folder listed, once for each such name.
TEST_F(NameTree, FoldersTooLargeToKeepAreListedABoundedNumberOfTimes)
{
	const std::string huge[2] = {Root + "/huge1", Root + "/huge2"};
	const std::string longPart(230, 'n');
	// 4,500 names of 240 bytes in each: more than the store holds.
	for (const std::string &folder : huge) {
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		for (int i = 0; i < 4500; ++i) {
			std::string name = folder + "/" + longPart + std::to_string(100000 + i) + ".a";
			close(open(name.c_str(), O_WRONLY | O_CREAT, 0600));
		}
	}
	std::string upper(230, 'N');
	std::string records;
	for (int round = 0; round < 5; ++round)
		for (int i = 0; i < 400; ++i) {
			std::string folder = i % 2 == 0 ? "HUGE1\\" : "HUGE2\\";
			records += FileRecord(folder + "MISSING" + std::to_string(i) + ".ASM") +
			           Diagnostic(1, "Fehler", "x");
			if (i % 100 < 2)
				records += FileRecord(folder + upper + std::to_string(100000 + i) + ".A") +
				           Diagnostic(2, "Fehler", "y");
		}
	RunResult run;
	std::vector<size_t> opened;
	if (!RunCountingOpens(records, Root, run, {huge[0], huge[1]}, opened))
		GTEST_SKIP() << "strace is not installed";
	EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
	EXPECT_NE(run.Output.find("huge1/" + longPart + "100200.a:2:"), std::string::npos);
	EXPECT_NE(run.Output.find("huge2/" + longPart + "100301.a:2:"), std::string::npos);
	// Once for the hashes of each, then once for each of the four names in
	// it that it holds, and now and then for a name whose hash it may hold.
	for (size_t n : opened) {
		EXPECT_GE(n, 5u);
		EXPECT_LE(n, 7u);
	}
}
