// SPDX-License-Identifier: MIT
// One path per file: the names of one stream, spelt in every way a DOS
// assembler spells them, read back from every form that names a file (the
// lines, JSON, the workflow commands, SARIF with its base folder) and taken
// to the host path each means, which must be the same for every spelling
// and every form, and must be the file that exists.
#include "support/run_program.h"
#include "support/stream_bytes.h"
#include "support/uri_text.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const std::string Decoder = ASMFILTER_DECODE_PATH;

class PathTree : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		char name[] = "/tmp/asmfilter-paths-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		Root = name;
		for (const char *folder : {"/proj", "/proj/src", "/proj/inc", "/common", "/caf\xE9"})
			ASSERT_EQ(mkdir((Root + folder).c_str(), 0700), 0) << folder;
		for (const char *file : {"/proj/src/Main.Asm", "/proj/inc/Disk.inc", "/common/Macros.INC",
		                         "/proj/src/a\001b.asm", "/proj/src/\u0430.asm", "/caf\xE9/x.asm",
		                         "/proj/src/50% #1.asm"})
			close(open((Root + file).c_str(), O_WRONLY | O_CREAT, 0600));
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + Root + "'";
		ASSERT_EQ(std::system(command.c_str()), 0);
	}

	// Each file named in the stream of names, as the form in args shows it,
	// taken to an absolute host path; fails the test when a form's output
	// does not parse.
	std::vector<std::string> PathsShown(const std::string &folder, const std::vector<std::string> &names,
	                                    const std::vector<std::string> &args, const std::string &form)
	{
		std::string records;
		for (const std::string &n : names)
			records += FileRecord(n) + Diagnostic(7, "Fehler", "x");
		RunOptions options;
		options.Input = Stream(records);
		options.Args = {"-C", folder, Decoder};
		options.Args.insert(options.Args.end(), args.begin(), args.end());
		if (!form.empty())
			options.Args.push_back(form);
		RunResult run = RunProgram("/usr/bin/env", options);
		EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
		std::vector<std::string> paths;
		auto absolute = [&](const std::string &p) {
			return p.starts_with("/") ? p : folder + "/" + p;
		};
		if (form == "--sarif") {
			nlohmann::json log = nlohmann::json::parse(run.Output, nullptr, false);
			EXPECT_FALSE(log.is_discarded()) << run.Output;
			if (log.is_discarded())
				return paths;
			const nlohmann::json &r = log["runs"][0];
			std::string base = r["originalUriBaseIds"]["SRCROOT"]["uri"];
			EXPECT_EQ(base, "file://" + folder + "/");
			for (const nlohmann::json &result : r["results"]) {
				const nlohmann::json &artifact =
				    result["locations"][0]["physicalLocation"]["artifactLocation"];
				std::string uri = artifact["uri"];
				if (artifact.contains("uriBaseId")) {
					EXPECT_EQ(artifact["uriBaseId"], "SRCROOT");
					EXPECT_FALSE(uri.starts_with("/") || uri.starts_with("file:")) << uri;
					uri = base + uri;
				}
				EXPECT_TRUE(uri.starts_with("file:///")) << uri;
				bool ok = false;
				paths.push_back(PercentDecoded(uri.substr(7), ok));
				EXPECT_TRUE(ok) << "not encoded as a URI must be: " << uri;
			}
			return paths;
		}
		size_t at = 0;
		for (size_t end; (end = run.Output.find('\n', at)) != std::string::npos; at = end + 1) {
			std::string line = run.Output.substr(at, end - at);
			if (form == "--json") {
				nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
				EXPECT_TRUE(j.is_object()) << line;
				if (j.is_object())
					paths.push_back(absolute(j["file"]));
			} else if (form == "--github") {
				size_t from = line.find(" file=") + 6, to = line.find(",line=");
				paths.push_back(absolute(PercentDecoded(line.substr(from, to - from))));
			} else {
				paths.push_back(absolute(line.substr(0, line.find(":7:"))));
			}
		}
		return paths;
	}

	std::string Root;
};

static const char *const Forms[] = {"", "--json", "--github", "--sarif"};

// Every spelling of a file, in every form, is the one path of that file;
// from inside the current folder a relative one, else an absolute one. A
// URI carries the path's bytes themselves; a line (and a workflow command)
// shows a byte that would not show as \xHH, and JSON a byte that is not
// UTF-8 so too.
TEST_F(PathTree, OneFileIsOnePathInEveryForm)
{
	const std::string r = Root, src = Root + "/proj/src";
	struct Case {
		const char *What;
		std::string Folder;
		std::vector<std::string> Args;
		std::vector<std::string> Names; // every one names File
		std::string File;               // the host path they mean
		std::string Relative;           // how the lines show it; empty: absolute
		std::string OnLine = {};        // the path a line shows, when not File
		std::string InJson = {};        // the path JSON gives, when not File
	} cases[] = {
	    {"a drive and the current folder",
	     src,
	     {"--drive", "C=" + r},
	     {"MAIN.ASM", "C:\\PROJ\\SRC\\MAIN.ASM", ".\\MAIN.ASM", "INC\\..\\MAIN.ASM",
	      "c:\\proj\\src\\.\\main.asm", "C:\\..\\PROJ\\SRC\\MAIN.ASM", "C:/PROJ/SRC/MAIN.ASM"},
	     src + "/Main.Asm",
	     "Main.Asm"},
	    {"--dir and a drive above the current folder",
	     r + "/proj",
	     {"--dir", "src", "--drive", "C=.."},
	     {"MAIN.ASM", "C:\\PROJ\\SRC\\MAIN.ASM", "..\\SRC\\MAIN.ASM"},
	     src + "/Main.Asm",
	     "src/Main.Asm"},
	    {"outside the current folder: absolute",
	     src,
	     {},
	     {"..\\..\\COMMON\\MACROS.INC", "..\\INC\\..\\..\\COMMON\\MACROS.INC"},
	     r + "/common/Macros.INC",
	     ""},
	    {"a control byte in a host name",
	     src,
	     {},
	     {"A\001B.ASM"},
	     src + "/a\001b.asm",
	     "a\\x01b.asm",
	     src + "/a\\x01b.asm"},
	    {"bytes a URI encodes", src, {}, {"50% #1.ASM"}, src + "/50% #1.asm", "50% #1.asm"},
	    {"a folder given whose name is not UTF-8",
	     src,
	     {"--drive", "D=" + r + "/caf\xE9"},
	     {"D:\\X.ASM"},
	     r + "/caf\xE9/x.asm",
	     "",
	     r + "/caf\\xE9/x.asm",
	     r + "/caf\\xE9/x.asm"},
	    {"a two-byte Cyrillic letter of CP932",
	     src,
	     {"--encoding", "CP932"},
	     {"\x84\x40.ASM"},
	     src + "/\u0430.asm",
	     "\u0430.asm"},
	};
	for (const Case &c : cases) {
		struct stat status;
		EXPECT_EQ(stat(c.File.c_str(), &status), 0) << c.What;
		for (const char *form : Forms) {
			std::string want = c.File;
			if (form == std::string("--json") && !c.InJson.empty())
				want = c.InJson;
			if ((form == std::string() || form == std::string("--github")) && !c.OnLine.empty())
				want = c.OnLine;
			std::vector<std::string> paths = PathsShown(c.Folder, c.Names, c.Args, form);
			ASSERT_EQ(paths.size(), c.Names.size()) << c.What << " " << form;
			for (size_t k = 0; k < paths.size(); ++k)
				EXPECT_EQ(paths[k], want) << c.What << " " << form << ": " << c.Names[k];
		}
		RunOptions options;
		options.Input = Stream(FileRecord(c.Names[0]) + Diagnostic(7, "Fehler", "x"));
		options.Args = {"-C", c.Folder, Decoder};
		options.Args.insert(options.Args.end(), c.Args.begin(), c.Args.end());
		std::string shown = RunProgram("/usr/bin/env", options).Output;
		std::string expected = !c.Relative.empty() ? c.Relative
		                       : !c.OnLine.empty() ? c.OnLine
		                                           : c.File;
		EXPECT_EQ(shown.substr(0, shown.find(":7:")), expected) << c.What;
	}
}

// The SARIF log of those names passes the JSON reader and holds relative
// references only with SRCROOT; a name that does not convert keeps its byte.
TEST_F(PathTree, UrisCarryTheBytesThemselves)
{
	struct Case {
		const char *What;
		std::vector<std::string> Args;
		std::string Name;
		std::string Uri;
	} cases[] = {
	    {"a byte that does not convert", {"--encoding", "ASCII"}, "X\x80.ASM", "X%80.ASM"},
	    {"a host name with a control byte", {}, "A\001B.ASM", "a%01b.asm"},
	    {"a stream byte that is a control", {}, "NEW\001.ASM", "NEW%01.ASM"},
	    {"a DOS root", {}, "\\X\\Y.ASM", "%5CX/Y.ASM"},
	    {"a drive not given", {}, "Q:\\X.ASM", "Q%3A/X.ASM"},
	};
	for (const Case &c : cases) {
		RunOptions options;
		options.Input = Stream(FileRecord(c.Name) + Diagnostic(7, "Fehler", "x"));
		options.Args = {"-C", Root + "/proj/src", Decoder, "--sarif"};
		options.Args.insert(options.Args.end(), c.Args.begin(), c.Args.end());
		RunResult run = RunProgram("/usr/bin/env", options);
		nlohmann::json log = nlohmann::json::parse(run.Output, nullptr, false);
		ASSERT_FALSE(log.is_discarded()) << c.What << "\n" << run.Output;
		const nlohmann::json &artifact =
		    log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"];
		EXPECT_EQ(artifact["uri"], c.Uri) << c.What;
		EXPECT_EQ(artifact["uriBaseId"], "SRCROOT") << c.What;
	}
}

// A folder that does not exist, or is no folder, is a usage error naming it.
TEST_F(PathTree, FoldersThatDoNotExistAreUsageErrors)
{
	struct Case {
		std::vector<std::string> Args;
		std::string Said;
	} cases[] = {
	    {{"--dir", "nowhere"}, "--dir 'nowhere': No such file or directory"},
	    {{"--drive", "C=nowhere"}, "--drive 'nowhere': No such file or directory"},
	    {{"--drive", "C=" + Root + "/common/Macros.INC"}, "Not a directory"},
	};
	for (const Case &c : cases) {
		RunOptions options;
		options.Input = Stream(FileRecord("A") + Diagnostic(7, "Fehler", "x"));
		options.Args = {"-C", Root, Decoder};
		options.Args.insert(options.Args.end(), c.Args.begin(), c.Args.end());
		RunResult run = RunProgram("/usr/bin/env", options);
		EXPECT_EQ(run.ExitStatus, 2) << c.Said;
		EXPECT_EQ(run.Output, "");
		EXPECT_NE(run.Errors.find(c.Said), std::string::npos) << run.Errors;
		EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
	}
}
