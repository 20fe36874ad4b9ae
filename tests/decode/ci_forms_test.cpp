// SPDX-License-Identifier: MIT
// The decoder's forms for CI: GitHub Actions workflow commands and the SARIF
// log, byte cases and the ends of a stream.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Runs the decoder as a separate process on streams built in memory, and checks its standard
// output, exit status and, for broken streams, its standard error. Records wrapped by Stream make
// a stream that ends well; a bare Signature with records behind it makes one that breaks off where
// the test wants it to. The GitHub tests compare the output byte for byte, while the SARIF tests
// parse it first, so that key order and white space do not count. The tests share nothing but the
// program's path, and can run in any order.
static const std::string Decoder = ASMFILTER_DECODE_PATH;

static RunResult Decode(const std::string &stream, const std::string &form)
{
	RunOptions options;
	options.Input = stream;
	options.Args = {form};
	return RunProgram(Decoder, options);
}

TEST(GithubForm, Escapes)
{
	struct Case {
		const char *Name;
		std::string Records;
		std::string Command;
	} cases[] = {
	    {"percent, colon and comma in file, title and text",
	     FileRecord("A%:,B") + Diagnostic(7, "Fehler (Makro X,Y:%)", "50% a:b,c"),
	     "::error file=A%25%3A%2CB,line=7,title=Fehler (Makro X%2CY%3A%25)::"
	     "Fehler (Makro X,Y:%25) : 50%25 a:b,c\n"},
	    {"CR and LF in file, title and text",
	     FileRecord("X\rY\nZ") + Diagnostic(3, "Hin\nweis", "a\rb\nc"),
	     "::error file=X%0DY%0AZ,line=3,title=Hin%0Aweis::Hin%0Aweis : a%0Db%0Ac\n"},
	    {"warning and note; a column other than 256",
	     FileRecord("F") + Diagnostic(2, "Warnung", "w") + Message(4, 9, "Hinweis : n"),
	     "::warning file=F,line=2,title=Warnung::Warnung : w\n"
	     "::notice file=F,line=4,col=9,title=Hinweis::Hinweis : n\n"},
	    // A summary line is a plain line of the log, as the lines form has
	    // it; one that would begin as a command does not.
	    {"summary line: a plain line", Summary("M.ASM", "Fehler: 3"), "M.ASM:1:1: note: Fehler: 3\n"},
	    {"summary line that would be a command", Summary("::error x", "y"), "./::error x:1:1: note: y\n"},
	    {"file record without a message",
	     FileRecord("A") + FileRecord("B") + Diagnostic(2, "Fehler", "x"),
	     "::error file=A::a message without a usable line number (asmfilter-explain shows the line)\n"
	     "::error file=B,line=2,title=Fehler::Fehler : x\n"},
	    {"line 0, no file name, no kind", Message(0, 256, "Fehler : z") + Message(5, 256, "bare"),
	     "::error title=Fehler::Fehler : z\n::error line=5::bare\n"},
	    {"code page and control bytes",
	     FileRecord("\x81.ASM") + Diagnostic(1, "Fehler", "gek\x81rzt\x1b"),
	     "::error file=\xc3\xbc.ASM,line=1,title=Fehler::Fehler : gek\xc3\xbcrzt\\x1B\n"},
	};
	for (const Case &c : cases) {
		// Status 0 holds for error messages too: what the messages say does not make this run
		// fail.
		RunResult r = Decode(Stream(c.Records), "--github");
		EXPECT_EQ(r.Output, c.Command) << c.Name;
		EXPECT_EQ(r.ExitStatus, 0) << c.Name;
	}
}

// The message decoded before the bad byte still comes out, and the failure follows as a command of
// its own on standard output. The 20 depends on the lengths of Signature and of the summary
// record, so a change to either moves it.
TEST(GithubForm, BrokenStreamIsAnError)
{
	RunResult r = Decode(Signature + Summary("A", "x") + "\x05", "--github");
	EXPECT_EQ(r.ExitStatus, 1);
	EXPECT_EQ(r.Output, "A:1:1: note: x\n::error title=asmfilter-decode::standard input: byte "
	                    "20: expected a record kind (00, 01 or 7F), found 05\n");
}

// The one result of a SARIF log of a stream with one message.
static nlohmann::json OnlyResult(const std::string &records)
{
	// The checks are EXPECT because ASSERT needs a function that returns void. After a wrong count
	// the function therefore goes on; log is not const, so indexing an empty results array yields
	// null, and the caller's comparison fails as well.
	RunResult r = Decode(Stream(records), "--sarif");
	EXPECT_EQ(r.ExitStatus, 0) << r.Errors;
	nlohmann::json log = nlohmann::json::parse(r.Output);
	EXPECT_EQ(log["runs"][0]["results"].size(), 1u) << r.Output;
	return log["runs"][0]["results"][0];
}

TEST(SarifForm, FileNamesAsUris)
{
	// Some names are split into two literals because a hex escape takes in every hex digit that
	// follows: "\x81BER" would be read as the escape \x81BE and an R.
	const std::pair<std::string, std::string> cases[] = {
	    {"MAIN.ASM", "MAIN.ASM"},
	    {"SRC/MY DIR/50%#1?.ASM", "SRC/MY%20DIR/50%25%231%3F.ASM"},
	    {"\x81"
	     "BER.ASM",
	     "%C3%BCBER.ASM"},                   // CP437 ü as UTF-8
	    {"C:\\X.ASM", "C%3A/X.ASM"},         // a drive not given: no scheme, its folders as segments
	    {"/src/A.ASM", "file:///src/A.ASM"}, // absolute: not a host name
	    {"A\x1b"
	     "B",
	     "A%1BB"}, // a control byte as the byte itself
	};
	for (const auto &[file, uri] : cases) {
		nlohmann::json result = OnlyResult(FileRecord(file) + Diagnostic(2, "Fehler", "x"));
		EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], uri) << file;
	}
}

TEST(SarifForm, RulesLevelsAndRegions)
{
	using nlohmann::json;
	struct Case {
		std::string Records;
		json Expected; // the result without its message
	} cases[] = {
	    {FileRecord("A") + Diagnostic(17, "Fehler", "x"),
	     json::parse(R"({"ruleId":"Fehler","level":"error","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"},"region":{"startLine":17}}}]})")},
	    {FileRecord("A") + Diagnostic(23, "Warnung (Makro INIT)", "x"),
	     json::parse(R"({"ruleId":"Warnung","level":"warning","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"},"region":{"startLine":23}}}]})")},
	    {FileRecord("A") + Message(118, 5, "Hinweis : x"),
	     json::parse(R"({"ruleId":"Hinweis","level":"note","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"},"region":{"startLine":118,"startColumn":5}}}]})")},
	    {FileRecord("A"),
	     json::parse(R"({"ruleId":"unnumbered","level":"error","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"}}}]})")},
	    {FileRecord("A") + Diagnostic(0, "Fehler", "x"),
	     json::parse(R"({"ruleId":"Fehler","level":"error","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"}}}],"properties":{"line":0,"column":256}})")},
	    {FileRecord("A") + Message(9, 0, "Fehler : x"),
	     json::parse(R"({"ruleId":"Fehler","level":"error","locations":[{"physicalLocation":
	         {"artifactLocation":{"uri":"A","uriBaseId":"SRCROOT"},"region":{"startLine":9}}}]
	         ,"properties":{"line":9,"column":0}})")},
	    {Message(4, 256, "bare"), json::parse(R"({"ruleId":"unclassified","level":"error",
	         "properties":{"line":4,"column":256}})")},
	};
	for (const Case &c : cases) {
		json result = OnlyResult(c.Records);
		// The rest is compared as a whole, so a key added to the decoder's results fails these
		// rows until they list it.
		result.erase("message");
		EXPECT_EQ(result, c.Expected) << c.Expected;
	}
	// Parsing undoes the JSON escapes, so the quotes, the backslash and the control byte are
	// expected as themselves; only the code page byte \x81 changes, into the two bytes of its
	// UTF-8 form.
	json result = OnlyResult(FileRecord("A") + Diagnostic(1, "Fehler", "\"gek\x81rzt\"\\\x1b"));
	EXPECT_EQ(result["message"]["text"], "Fehler : \"gek\xc3\xbcrzt\"\\\x1b");
}

// However the stream ends, the log must be complete JSON with one invocation, and keep the results
// read so far. Even empty input, which fails with status 1, gives a log with no results.
TEST(SarifForm, EndsOfTheStream)
{
	struct Case {
		const char *Name;
		std::string Stream;
		int ExitStatus;
		size_t Results;
	} cases[] = {
	    {"complete", Stream(FileRecord("A") + Diagnostic(1, "Fehler", "x")), 0, 1},
	    {"broken", Signature + FileRecord("A") + Diagnostic(1, "Fehler", "x") + "\x05", 1, 1},
	    {"filter stopped",
	     Signature + FileRecord("A") + Diagnostic(1, "Fehler", "x") +
	         "Runtime error 021 at 0001:0001.\r\n",
	     3, 1},
	    {"empty", "", 1, 0},
	};
	for (const Case &c : cases) {
		RunResult r = Decode(c.Stream, "--sarif");
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name;
		nlohmann::json log = nlohmann::json::parse(r.Output);
		EXPECT_EQ(log["runs"][0]["results"].size(), c.Results) << c.Name;
		nlohmann::json invocation = log["runs"][0]["invocations"][0];
		EXPECT_EQ(invocation["executionSuccessful"], c.ExitStatus == 0) << c.Name;
		if (c.ExitStatus == 0) {
			// These streams hold no summary records, which would put notes under this key even in
			// a run that succeeds.
			EXPECT_FALSE(invocation.contains("toolExecutionNotifications")) << c.Name;
			continue;
		}
		// The failure is looked for as the last notification.
		nlohmann::json notification = invocation["toolExecutionNotifications"].back();
		EXPECT_EQ(notification["level"], "error") << c.Name;
		// The log and standard error must give the same wording, apart from the program's name and
		// the line end.
		EXPECT_EQ("asmfilter-decode: " + notification["message"]["text"].get<std::string>() + "\n",
		          WithoutLostNames(r.Errors))
		    << c.Name;
	}
}

// Summary lines change with every run (the time): they are notes of the
// run's invocation, not results, so that two runs of one assembly give the
// same results; --no-summary leaves them out.
TEST(SarifForm, SummaryLinesAreNotesOfTheRun)
{
	auto log = [](const std::string &time, const std::vector<std::string> &args) {
		RunOptions options;
		options.Input =
		    Stream(FileRecord("A") + Diagnostic(3, "Fehler", "x") +
		           Summary("A", "Assemblierzeit " + time) + Summary("A", "Restspeicher 412 KByte"));
		options.Args = {"--sarif"};
		options.Args.insert(options.Args.end(), args.begin(), args.end());
		RunResult r = RunProgram(Decoder, options);
		EXPECT_EQ(r.ExitStatus, 0) << r.Errors;
		return nlohmann::json::parse(r.Output)["runs"][0];
	};
	// Only the time differs between the two runs, so a summary line that slipped into the results
	// would make them unequal.
	nlohmann::json first = log("0.42 s", {}), second = log("0.57 s", {});
	EXPECT_EQ(first["results"], second["results"]);
	ASSERT_EQ(first["results"].size(), 1u);
	const nlohmann::json &notes = first["invocations"][0]["toolExecutionNotifications"];
	// ASSERT, since notes is const, and indexing a const array past its end is undefined.
	ASSERT_EQ(notes.size(), 2u);
	EXPECT_EQ(notes[0]["level"], "note");
	EXPECT_EQ(notes[0]["message"]["text"], "Assemblierzeit 0.42 s");
	EXPECT_EQ(notes[1]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "A");
	nlohmann::json without = log("0.42 s", {"--no-summary"});
	EXPECT_EQ(without["results"], first["results"]);
	// The key itself must be absent, so an empty array would fail.
	EXPECT_FALSE(without["invocations"][0].contains("toolExecutionNotifications"));
}
