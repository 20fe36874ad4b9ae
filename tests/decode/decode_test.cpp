// asmfilter-decode on well-formed and broken streams: what it prints, what it
// says on standard error, and its exit status.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Filter = ASMFILTER_PATH;
static const std::string Report21 = "Runtime error 021 at 0001:0001.\r\n";

struct DecodeCase {
	const char *Name;
	std::string Stream;
	std::vector<std::string> Args;
	std::string Output;
	std::string Errors;
	int ExitStatus;
};

static RunResult Decode(const std::string &stream, const std::vector<std::string> &args)
{
	RunOptions options;
	options.Input = stream;
	options.Args = args;
	return RunProgram(Decoder, options);
}

TEST(Decode, Table)
{
	const std::string ok = Stream(FileRecord("A.ASM") + Message(3, 7, "hi") + FileRecord("B") +
	                              Diagnostic(300, "Fehler", "x") + FileRecord("C"));
	const std::string odd =
	    Stream(FileRecord("D\xc3\xbc") + Message(1, 1, "t\x1a\x81\xc2\x85\xc3\xbc\"\\\t"));
	const std::string partial = Signature + Summary("A", "first");
	// Three- and four-byte UTF-8 kept; overlong, surrogate, cut and broken
	// sequences escaped byte by byte.
	const std::string utf8 = Stream(FileRecord("U") + Message(2, 2,
	                                                          "\xe2\x82\xac\xf0\x9f\x98\x80|\xe0\x80\x80|"
	                                                          "\xed\xa0\x80|\xc3\x41|\xf5\x80|\xc3"));
	const DecodeCase cases[] = {
	    {"records of each kind", ok, {}, "A.ASM:3:7: error: hi\nB:300:256: error: Fehler : x\n", "", 0},
	    {"records from a file argument",
	     ok,
	     {"-"},
	     "A.ASM:3:7: error: hi\nB:300:256: error: Fehler : x\n",
	     "",
	     0},
	    {"json",
	     ok,
	     {"--json"},
	     "{\"file\":\"A.ASM\",\"line\":3,\"column\":7,\"level\":\"error\",\"text\":\"hi\"}\n"
	     "{\"file\":\"B\",\"line\":300,\"column\":256,\"level\":\"error\",\"text\":\"Fehler : x\"}\n",
	     "",
	     0},
	    {"records",
	     ok,
	     {"--records"},
	     "0 signature\n10 file \"A.ASM\"\n17 message line 3 column 7 \"hi\"\n25 file \"B\"\n"
	     "28 message line 300 column 256 \"Fehler : x\"\n44 file \"C\"\n47 end\n",
	     "",
	     0},
	    {"escapes in lines",
	     odd,
	     {"--encoding", "UTF-8"},
	     "D\xc3\xbc:1:1: note: t\\x1A\\x81\\xC2\\x85\xc3\xbc\"\\\\x09\n",
	     "",
	     0},
	    {"escapes in json",
	     odd,
	     {"--json", "--encoding=UTF-8"},
	     "{\"file\":\"D\xc3\xbc\",\"line\":1,\"column\":1,\"level\":\"note\",\"text\":"
	     "\"t\\u001A\\\\x81\xc2\x85\xc3\xbc\\\"\\\\\\u0009\"}\n",
	     "",
	     0},
	    {"escapes in records",
	     odd,
	     {"--records"},
	     "0 signature\n10 file \"D\\xC3\\xBC\"\n15 message line 1 column 1 "
	     "\"t\\x1A\\x81\\xC2\\x85\\xC3\\xBC\\\"\\\\\\x09\"\n31 end\n",
	     "",
	     0},
	    {"utf-8 in lines",
	     utf8,
	     {"--encoding", "UTF-8"},
	     "U:2:2: error: "
	     "\xe2\x82\xac\xf0\x9f\x98\x80|\\xE0\\x80\\x80|\\xED\\xA0\\x80|\\xC3A|\\xF5\\x80|\\xC3\n",
	     "",
	     0},
	    {"utf-8 in json",
	     utf8,
	     {"--json", "--encoding", "UTF-8"},
	     "{\"file\":\"U\",\"line\":2,\"column\":2,\"level\":\"error\",\"text\":"
	     "\"\xe2\x82\xac\xf0\x9f\x98\x80|"
	     "\\\\xE0\\\\x80\\\\x80|"
	     "\\\\xED\\\\xA0\\\\x80|\\\\xC3A|\\\\xF5\\\\x80|\\\\xC3\"}\n",
	     "",
	     0},
	    {"end of options",
	     ok,
	     {"--", "-"},
	     "A.ASM:3:7: error: hi\nB:300:256: error: Fehler : x\n",
	     "",
	     0},
	    {"empty input",
	     "",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 0: expected the signature \"BI#PIP#OK\" and 00, found "
	     "the end of "
	     "the stream\n",
	     1},
	    {"bad signature",
	     "BI#PIP#NO" + std::string(1, '\0') + "\x7f",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 7: expected the signature \"BI#PIP#OK\" and 00, found "
	     "4E\n",
	     1},
	    {"unknown record kind",
	     partial + "\x05",
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 24: expected a record kind (00, 01 or 7F), found 05\n",
	     1},
	    {"unterminated text",
	     partial + std::string(1, '\0') + "AB",
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 27: expected the 00 that ends the file name begun at "
	     "byte 25, "
	     "found the end of the stream\n",
	     1},
	    {"truncated record",
	     partial + "\x01\x05",
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 26: expected the line number of a message record, found "
	     "the end "
	     "of the stream\n",
	     1},
	    {"missing end marker",
	     partial,
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 24: expected a record or the end marker 7F, found the "
	     "end of the "
	     "stream\n",
	     1},
	    {"bytes after the end marker",
	     ok + "xyz",
	     {},
	     "A.ASM:3:7: error: hi\nB:300:256: error: Fehler : x\n",
	     "asmfilter-decode: standard input: byte 48: expected the end of the stream after the end "
	     "marker, found 3 "
	     "more bytes\n",
	     1},
	    {"failure report where a record begins",
	     partial + Report21,
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: the filter stopped: Runtime error 021 at 0001:0001.\n",
	     3},
	    {"failure report inside a text",
	     partial + std::string(1, '\0') + "AB" + Report21,
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: the filter stopped: Runtime error 021 at 0001:0001.\n",
	     3},
	    {"failure report inside a number",
	     partial + "\x01\x05" + Report21,
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: the filter stopped: Runtime error 021 at 0001:0001.\n",
	     3},
	    {"text that only looks like a report",
	     partial + "Runtime error",
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 24: expected a record kind (00, 01 or 7F), found 52\n",
	     1},
	    {"report followed by more bytes",
	     partial + Report21 + "x",
	     {},
	     "A:1:1: note: first\n",
	     "asmfilter-decode: standard input: byte 24: expected a record kind (00, 01 or 7F), found 52\n",
	     1},
	};
	for (const DecodeCase &c : cases) {
		RunResult r = Decode(c.Stream, c.Args);
		EXPECT_EQ(r.Output, c.Output) << c.Name;
		EXPECT_EQ(r.Errors, c.Errors) << c.Name;
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name;
	}
}

TEST(Decode, UsageErrors)
{
	const std::vector<std::string> bad[] = {
	    {"--bogus"}, {"-x"}, {"--json", "--records"}, {"a", "b"}, {"--JSON"},
	};
	for (const auto &args : bad) {
		RunResult r = Decode(Stream(""), args);
		EXPECT_EQ(r.ExitStatus, 2) << args[0];
		EXPECT_EQ(r.Output, "") << args[0];
		EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), 1) << r.Errors;
		EXPECT_EQ(r.Errors.rfind("asmfilter-decode: ", 0), 0u) << r.Errors;
	}
	RunResult missing = Decode("", {"/nonexistent/stream"});
	EXPECT_EQ(missing.ExitStatus, 2);
	EXPECT_EQ(missing.Errors,
	          "asmfilter-decode: cannot open '/nonexistent/stream': No such file or directory\n");
	RunResult directory = Decode("", {"/tmp"});
	EXPECT_EQ(directory.ExitStatus, 2);
	EXPECT_EQ(directory.Errors, "asmfilter-decode: cannot read /tmp: Is a directory\n");
}

TEST(Decode, HelpAndVersion)
{
	RunResult help = Decode("", {"--help"});
	EXPECT_EQ(help.ExitStatus, 0);
	EXPECT_EQ(help.Output.rfind("Usage: asmfilter-decode [OPTION]... [FILE]\n", 0), 0u);
	RunResult version = Decode("", {"--version"});
	EXPECT_EQ(version.ExitStatus, 0);
	EXPECT_EQ(version.Output, "asmfilter-decode " ASMFILTER_VERSION "\n");
}

TEST(Decode, WriteFailureIsTrouble)
{
	std::string many;
	for (int i = 0; i < 2000; ++i)
		many += Summary("A", "a message of some length");
	for (const std::string &records : {Summary("A", "x"), many}) {
		RunOptions options;
		options.Input = Stream(records);
		options.Out = OutputKind::DevFull;
		RunResult r = RunProgram(Decoder, options);
		EXPECT_EQ(r.ExitStatus, 2);
		EXPECT_EQ(r.Errors, "asmfilter-decode: cannot write: No space left on device\n");
	}
}

// The two programs together: the sample session, and a filter run that
// failed.
TEST(Decode, FilterOutputEndToEnd)
{
	RunOptions filterRun;
	filterRun.Input = ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log");
	RunResult stream = RunProgram(Filter, filterRun);
	RunResult lines = Decode(stream.Output, {});
	EXPECT_EQ(lines.ExitStatus, 0);
	EXPECT_EQ(lines.Errors, "");
	EXPECT_EQ(lines.Output.substr(0, 59),
	          "MAIN.ASM:17:256: error: Fehler : Unbekannter Befehl \"MOVX\"\n");
	EXPECT_EQ(std::count(lines.Output.begin(), lines.Output.end(), '\n'), 11);

	RunOptions failing;
	failing.In = InputKind::Directory;
	RunResult stopped = Decode(RunProgram(Filter, failing).Output, {});
	EXPECT_EQ(stopped.ExitStatus, 3);
	EXPECT_EQ(stopped.Errors, "asmfilter-decode: the filter stopped: Runtime error 021 at 0001:0001.\n");
}
