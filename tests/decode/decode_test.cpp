// SPDX-License-Identifier: MIT
// asmfilter-decode on well-formed and broken streams: what it prints, what it
// says on standard error, and its exit status.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

// Runs the decoder as a child process on hand-built streams, on files and on the real filter's
// output, and compares standard output, standard error and exit status with exact expectations.
// The streams are joined from record helpers: a signature, file records that name the file for the
// messages behind them, message records and an end marker. The statuses expected here are 0 for
// success, 1 for a broken stream, 2 for bad usage or failed input or output, 3 for a filter that
// stopped and 4 for a --fail-on hit. Tests share no state but the constants below.
static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Filter = ASMFILTER_PATH;
// The same text the real filter gives when its standard input is a directory, as
// FilterOutputEndToEnd checks. The decoder repeats it in its error line without the CR.
static const std::string Report21 = "Runtime error 021 at 0001:0001.\r\n";
// A macro and not a std::string, so that it joins the string literals next to it in the table at
// compile time.
#define UNNUMBERED_C "C: error: a message without a usable line number (asmfilter-explain shows the line)\n"

// One row of the table: Stream goes in on standard input, and the other fields are what must come
// out.
struct DecodeCase {
	const char *Name;
	// A std::string because streams hold 00 bytes: a plain literal turned into a string would end
	// at the first one, which is why rows add a 00 as std::string(1, '\0').
	std::string Stream;
	std::vector<std::string> Args;
	std::string Output;
	// Compared after WithoutLostNames has been applied to the real errors, so a row leaves out
	// what that helper takes away.
	std::string Errors;
	int ExitStatus;
};

// One run with the stream on standard input. The stream is supplied even when args name a file or
// are wrong, so usage tests can pass any input.
static RunResult Decode(const std::string &stream, const std::vector<std::string> &args)
{
	RunOptions options;
	options.Input = stream;
	options.Args = args;
	return RunProgram(Decoder, options);
}

TEST(Decode, Table)
{
	// Offsets in the "records" row follow from this: the signature and its 00 take bytes 0 to 9, a
	// file record is 00, name, 00 (A.ASM: 7 bytes, 10 to 17), and a message is 01, four bytes of
	// line and column, text, 00 ("hi": 8 bytes, 17 to 25). The end marker is byte 47, so extra
	// bytes begin at 48.
	const std::string ok = Stream(FileRecord("A.ASM") + Message(3, 7, "hi") + FileRecord("B") +
	                              Diagnostic(300, "Fehler", "x") + FileRecord("C"));
	// The text mixes a control character, a lone 81 that is no UTF-8, C2 85 (valid UTF-8 for a
	// control character), a printable ü, a quote, a backslash and a tab. C2 85 is escaped in lines
	// but kept as it is in JSON.
	const std::string odd =
	    Stream(FileRecord("D\xc3\xbc") + Message(1, 1, "t\x1a\x81\xc2\x85\xc3\xbc\"\\\t"));
	// Exactly 24 bytes without an end marker: 10 of signature, 3 of file record, 11 of message.
	// What a row appends therefore begins at byte 24, the number that many of the errors below
	// name; in "unterminated text" the 00 is byte 24, the name begins at 25 and the input ends at
	// 27.
	const std::string partial = Signature + Summary("A", "first");
	// Three- and four-byte UTF-8 kept; overlong, surrogate, cut and broken
	// sequences escaped byte by byte.
	const std::string utf8 = Stream(FileRecord("U") + Message(2, 2,
	                                                          "\xe2\x82\xac\xf0\x9f\x98\x80|\xe0\x80\x80|"
	                                                          "\xed\xa0\x80|\xc3\x41|\xf5\x80|\xc3"));
	// The failing rows share one rule: messages completed before the fault are still shown, and
	// one error line follows. A failure report is recognised wherever it cuts the stream, even
	// within a text or number, but it must be whole and be the last thing in the input. Otherwise
	// its R is read as a record kind, hence "found 52".
	const DecodeCase cases[] = {
	    // No column where the filter gave none (256); a file record that no
	    // message follows is a message of its own, without a line.
	    {"records of each kind",
	     ok,
	     {},
	     "A.ASM:3:7: error: hi\nB:300: error: Fehler : x\n" UNNUMBERED_C,
	     "",
	     0},
	    {"records from a file argument",
	     ok,
	     {"-"},
	     "A.ASM:3:7: error: hi\nB:300: error: Fehler : x\n" UNNUMBERED_C,
	     "",
	     0},
	    {"json",
	     ok,
	     {"--json"},
	     "{\"file\":\"A.ASM\",\"line\":3,\"column\":7,\"level\":\"error\",\"text\":\"hi\"}\n"
	     "{\"file\":\"B\",\"line\":300,\"column\":256,\"level\":\"error\",\"text\":\"Fehler : x\"}\n"
	     "{\"file\":\"C\",\"line\":0,\"column\":0,\"level\":\"error\",\"text\":\"a message without a "
	     "usable "
	     "line number (asmfilter-explain shows the line)\"}\n",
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
	    {"options after the input",
	     ok,
	     {"-", "--no-resolve"},
	     "A.ASM:3:7: error: hi\nB:300: error: Fehler : x\n" UNNUMBERED_C,
	     "",
	     0},
	    {"empty input",
	     "",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 0: expected the signature \"BI#PIP#OK\" and 00, or an "
	     "assembler's log, found nothing: the input is empty\n",
	     1},
	    {"signature cut short",
	     "BI#PIP#",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 7: expected the signature \"BI#PIP#OK\" and 00, found "
	     "the end of the stream\n",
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
	    {"bytes after the end marker: no message for what ended badly",
	     ok + "xyz",
	     {},
	     "A.ASM:3:7: error: hi\nB:300: error: Fehler : x\n",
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
	// Each row runs three times: once as plain input, then in pieces of 1 and 3 bytes. All three
	// must agree, so a result may not depend on where a read ends.
	for (const DecodeCase &c : cases) {
		RunResult r = Decode(c.Stream, c.Args);
		EXPECT_EQ(r.Output, c.Output) << c.Name;
		EXPECT_EQ(WithoutLostNames(r.Errors), c.Errors) << c.Name;
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name;
		// The same when every record, text and failure report is split over
		// many reads: one packet of 1 or 3 bytes per read.
		for (int piece : {1, 3}) {
			RunOptions options;
			options.Input = c.Stream;
			options.Args = c.Args;
			options.In = InputKind::SeqPacket;
			options.ChunkSize = piece;
			// A run of its own and not Decode(), which has no way to set the input kind or the
			// piece size.
			RunResult split = RunProgram(Decoder, options);
			EXPECT_EQ(split.Output, c.Output) << c.Name << ", pieces of " << piece;
			EXPECT_EQ(WithoutLostNames(split.Errors), c.Errors)
			    << c.Name << ", pieces of " << piece;
			EXPECT_EQ(split.ExitStatus, c.ExitStatus) << c.Name << ", pieces of " << piece;
		}
	}
}

// Wrong arguments and unusable input files end with status 2. For wrong arguments the stream is
// well formed, so the empty output shows that nothing was decoded.
TEST(Decode, UsageErrors)
{
	// In turn: an unknown long and short option, two forms that exclude each other, two inputs,
	// and a known option in the wrong case.
	const std::vector<std::string> bad[] = {
	    {"--bogus"}, {"-x"}, {"--json", "--records"}, {"a", "b"}, {"--JSON"},
	};
	for (const auto &args : bad) {
		RunResult r = Decode(Stream(""), args);
		EXPECT_EQ(r.ExitStatus, 2) << args[0];
		EXPECT_EQ(r.Output, "") << args[0];
		// One newline means one line of error, with no usage text behind it.
		EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), 1) << r.Errors;
		EXPECT_EQ(r.Errors.rfind("asmfilter-decode: ", 0), 0u) << r.Errors;
	}
	RunResult missing = Decode("", {"/nonexistent/stream"});
	EXPECT_EQ(missing.ExitStatus, 2);
	EXPECT_EQ(missing.Errors,
	          "asmfilter-decode: cannot open '/nonexistent/stream': No such file or directory\n");
	// Opening a directory for reading succeeds on Linux and the read then fails, so the message
	// says "cannot read" where the missing file gave "cannot open".
	RunResult directory = Decode("", {"/tmp"});
	EXPECT_EQ(directory.ExitStatus, 2);
	EXPECT_EQ(directory.Errors, "asmfilter-decode: cannot read /tmp: Is a directory\n");
	// A very long name or code page is shortened in its middle; the line
	// keeps its reason whole.
	std::string longPath;
	// 2400 times "d/" and an "x" make 4801 bytes, more than the 4096 Linux allows for a path, so
	// opening fails with "File name too long". The --dir row cuts it to 4000 bytes, which is
	// within the limit, and so gets "No such file or directory" instead.
	for (int i = 0; i < 2400; ++i)
		longPath += "d/";
	longPath += "x";
	const std::string longPage(5000, 'P');
	struct {
		std::vector<std::string> Args;
		std::string Ending;
	} longOnes[] = {
	    {{longPath}, "d/d/x': File name too long\n"},
	    {{"--encoding", longPage}, "PPP' for --encoding (see asmfilter-decode --help)\n"},
	    {{"--github", longPath}, "d/d/x': File name too long\n"},
	    {{"--dir", longPath.substr(0, 4000)},
	     "/d/d/': No such file or directory (see asmfilter-decode --help)\n"},
	};
	for (const auto &c : longOnes) {
		RunResult r = Decode("", c.Args);
		EXPECT_EQ(r.ExitStatus, 2);
		EXPECT_TRUE(r.Errors.ends_with(c.Ending)) << r.Errors;
		// The "..." marks the shortened middle. With the ending checked above and the limit of 400
		// bytes below, this proves that a name of thousands of bytes loses its middle and not the
		// reason.
		EXPECT_NE(r.Errors.find("..."), std::string::npos) << r.Errors;
		EXPECT_LT(r.Errors.size(), 400u);
		EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), 1) << r.Errors;
	}
}

TEST(Decode, HelpAndVersion)
{
	RunResult help = Decode("", {"--help"});
	EXPECT_EQ(help.ExitStatus, 0);
	// rfind with position 0 can match only at the start, so this tests the beginning of the help
	// and leaves the rest free to change.
	EXPECT_EQ(help.Output.rfind("Usage: asmfilter-decode [OPTION]... [FILE]\n"
	                            "  or:  asmfilter-decode [OPTION]... -- COMMAND [ARGUMENT]...\n"
	                            "Show the messages of an assembler's console log",
	                            0),
	          0u);
	// The help has to mention empty input, which the decoder treats as a failure with status 1.
	EXPECT_NE(help.Output.find("input is empty"), std::string::npos);
	RunResult version = Decode("", {"--version"});
	EXPECT_EQ(version.ExitStatus, 0);
	EXPECT_EQ(version.Output, "asmfilter-decode " ASMFILTER_VERSION "\n");
}

// Writes to /dev/full fail with "No space left on device". The failure must give status 2 and a
// single error line, though the stream itself is well formed.
TEST(Decode, WriteFailureIsTrouble)
{
	std::string many;
	// At 38 bytes a line this gives about 76 KB of output, against a single short line in the
	// other run. The result must be the same for both amounts.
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
	EXPECT_EQ(WithoutLostNames(lines.Errors), "");
	// 55 is the length of the expected first line with its newline. Change both together.
	EXPECT_EQ(lines.Output.substr(0, 55), "MAIN.ASM:17: error: Fehler : Unbekannter Befehl \"MOVX\"\n");
	EXPECT_EQ(std::count(lines.Output.begin(), lines.Output.end(), '\n'), 11);

	RunOptions failing;
	// A directory as standard input makes the filter's read fail, so its output ends in a failure
	// report, which the decoder turns into status 3.
	failing.In = InputKind::Directory;
	RunResult stopped = Decode(RunProgram(Filter, failing).Output, {});
	EXPECT_EQ(stopped.ExitStatus, 3);
	EXPECT_EQ(stopped.Errors, "asmfilter-decode: the filter stopped: Runtime error 021 at 0001:0001.\n");
}

// Texts converted from the code page to UTF-8 in every form; the record view
// shows the raw bytes whatever the code page.
TEST(Decode, CodePages)
{
	// 84 ä, 81 ü, E1 ß in both pages; 9B is ¢ in CP437 and ø in CP850; 01 is a
	// control character; in CP1252, 81 does not convert.
	const std::string stream =
	    Stream(FileRecord("M\x84RZ.ASM") + Diagnostic(5, "Warnung", "gek\x81rzt \xe1 \x9b \x01"));
	// The part of the line on which CP437 and CP850 agree; rows add the file name in front and the
	// bytes 9B and 01 behind.
	const std::string lineTail = ":5: warning: Warnung : gek\xc3\xbcrzt \xc3\x9f ";
	const std::string jsonHead =
	    "{\"file\":\"M\xc3\xa4RZ.ASM\",\"line\":5,\"column\":256,\"level\":\"warning\","
	    "\"text\":\"Warnung : gek\xc3\xbcrzt \xc3\x9f ";
	// The same string serves with and without --encoding CP850, since this view escapes the
	// stream's bytes unconverted. The name is 8 bytes long, so the message begins at 10 + 10 = 20,
	// and its 23 bytes of text put the end marker at 20 + 5 + 23 + 1 = 49.
	const std::string records = "0 signature\n10 file \"M\\x84RZ.ASM\"\n20 message line 5 column 256 "
	                            "\"Warnung : gek\\x81rzt \\xE1 \\x9B \\x01\"\n49 end\n";
	struct CodePageCase {
		std::vector<std::string> Args;
		std::string Output;
	} cases[] = {
	    {{}, "M\xc3\xa4RZ.ASM" + lineTail + "\xc2\xa2 \\x01\n"},
	    {{"--encoding", "CP437"}, "M\xc3\xa4RZ.ASM" + lineTail + "\xc2\xa2 \\x01\n"},
	    {{"--encoding=CP850"}, "M\xc3\xa4RZ.ASM" + lineTail + "\xc3\xb8 \\x01\n"},
	    {{"--json"}, jsonHead + "\xc2\xa2 \\u0001\"}\n"},
	    {{"--json", "--encoding", "CP850"}, jsonHead + "\xc3\xb8 \\u0001\"}\n"},
	    {{"--records"}, records},
	    {{"--records", "--encoding", "CP850"}, records},
	    {{"--encoding", "CP1252"},
	     "M\xe2\x80\x9eRZ.ASM:5: warning: Warnung : gek\\x81rzt \xc3\xa1 \xe2\x80\xba \\x01\n"},
	    // In ISO-8859-1, 84, 81 and 9B are control characters: a line shows
	    // the stream's byte, as for 01.
	    {{"--encoding", "ISO-8859-1"},
	     "M\\x84RZ.ASM:5: warning: Warnung : gek\\x81rzt \xc3\xa1 \\x9B \\x01\n"},
	    {{"--json", "--encoding", "CP1252"},
	     "{\"file\":\"M\xe2\x80\x9eRZ.ASM\",\"line\":5,\"column\":256,\"level\":\"warning\","
	     "\"text\":\"Warnung : gek\\\\x81rzt \xc3\xa1 \xe2\x80\xba \\u0001\"}\n"},
	};
	for (const CodePageCase &c : cases) {
		RunResult r = Decode(stream, c.Args);
		EXPECT_EQ(r.Output, c.Output) << ::testing::PrintToString(c.Args);
		EXPECT_EQ(WithoutLostNames(r.Errors), "");
		EXPECT_EQ(r.ExitStatus, 0);
	}
	// The code page is rejected before anything is shown, although the stream is a good one.
	RunResult unknown = Decode(stream, {"--encoding", "NO-SUCH-PAGE"});
	EXPECT_EQ(unknown.ExitStatus, 2);
	EXPECT_EQ(unknown.Output, "");
	EXPECT_EQ(unknown.Errors, "asmfilter-decode: unknown code page 'NO-SUCH-PAGE' for --encoding (see "
	                          "asmfilter-decode --help)\n");
}

// A fatal error the filter could not number (its file record stands alone)
// fails the build in every form and is shown, from the assembler's log
// through the real filter.
TEST(Decode, AFatalErrorWithoutALineFailsTheBuild)
{
	RunOptions filterRun;
	// "sieben" is a word and no number, so the filter writes a file record for MAIN.ASM with no
	// message behind it.
	filterRun.Input = "Assembliere MAIN.ASM\r\nMAIN.ASM : Fehler in Zeile sieben : Zeile nicht lesbar\r\n"
	                  "Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden\r\n";
	const std::string stream = RunProgram(Filter, filterRun).Output;
	// The empty string stands for the lines form and is not passed on, as an empty argument would
	// not mean "no option".
	for (const char *form : {"", "--json", "--github", "--sarif", "--records"}) {
		std::vector<std::string> args = {"--fail-on", "error"};
		if (*form != 0)
			args.push_back(form);
		RunResult r = Decode(stream, args);
		EXPECT_EQ(r.ExitStatus, 4) << form << r.Errors;
		// The record view lists what the stream holds, and the substitute text is not in it. The
		// status must be 4 there all the same.
		if (std::string(form) != "--records") {
			EXPECT_NE(r.Output.find("a message without a usable line number"), std::string::npos)
			    << form << r.Output;
		}
	}
	// 13 characters are enough to show that the file name is followed by a level of error and by
	// no line number.
	EXPECT_EQ(Decode(stream, {}).Output.substr(0, 13), "MAIN.ASM: err");
}

// Status 4 only for a well-formed stream with a message at the level or
// above; the other statuses stay as they are.
TEST(Decode, FailOn)
{
	// Diagnostic() puts the word in front of the text, and the level follows from it: Warnung is a
	// warning, Hinweis a note, and "Schwerer Fehler" an error like plain Fehler.
	const std::string warning =
	    Stream(FileRecord("A") + Diagnostic(1, "Warnung", "w") + Summary("A", "s"));
	const std::string error = Stream(FileRecord("A") + Diagnostic(1, "Schwerer Fehler", "e"));
	const std::string notes = Stream(FileRecord("A") + Diagnostic(1, "Hinweis", "h") + Summary("A", "s"));
	// Holds an error but has no end marker. The broken stream wins over --fail-on error, so the
	// status is 1 and not 4.
	const std::string broken = Signature + FileRecord("A") + Diagnostic(1, "Fehler", "e");
	struct FailOnCase {
		std::string Stream;
		std::vector<std::string> Args;
		int ExitStatus;
	} cases[] = {
	    {error, {}, 0},
	    {error, {"--fail-on", "error"}, 4},
	    {error, {"--json", "--fail-on=warning"}, 4},
	    {warning, {"--fail-on", "error"}, 0},
	    {warning, {"--fail-on", "warning"}, 4},
	    {notes, {"--fail-on", "warning"}, 0},
	    {broken, {"--fail-on", "error"}, 1},
	    {error, {"--fail-on", "note"}, 2},
	    {error, {"--fail-on"}, 2},
	};
	for (const FailOnCase &c : cases) {
		RunResult r = Decode(c.Stream, c.Args);
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << ::testing::PrintToString(c.Args) << r.Errors;
	}
}

// A text field may be 65536 bytes long; one byte more breaks the stream at
// the field's first byte, after the messages before it were shown.
TEST(Decode, TextFieldLimit)
{
	// Exactly the limit, used both as a file name and as a text. The 00 that ends a field does not
	// count towards it.
	const std::string longest(65536, 'x');
	const std::string head =
	    Signature + Summary("A", "first") + FileRecord(longest) + Message(2, 1, "ok");
	const std::string shown = "A:1:1: note: first\n" + longest + ":2:1: note: ok\n";
	// A message's text begins 5 bytes into its record, after the kind byte and four bytes of line
	// and column. The error names this byte and not the one where the limit was passed. For a file
	// name it is 1 byte in, after the kind.
	const long long textStart = static_cast<long long>(head.size()) + 5;
	struct LimitCase {
		std::string Stream;
		std::string Output;
		std::string Errors;
		int ExitStatus;
	} cases[] = {
	    {head + Message(3, 1, longest) + EndMarker, shown + longest + ":3:1: note: " + longest + "\n", "",
	     0},
	    {head + Message(3, 1, longest + "y") + EndMarker, shown,
	     "asmfilter-decode: standard input: byte " + std::to_string(textStart) +
	         ": expected a message text of at most 65536 bytes and its 00, found a longer one\n",
	     1},
	    // A file name that never ends: the decoder stops reading at the limit.
	    {head + std::string(1, '\0') + std::string(4 << 20, 'z'), shown,
	     "asmfilter-decode: standard input: byte " + std::to_string(head.size() + 1) +
	         ": expected a file name of at most 65536 bytes and its 00, found a longer one\n",
	     1},
	};
	for (const LimitCase &c : cases) {
		RunResult r = Decode(c.Stream, {});
		// EXPECT_TRUE and not EXPECT_EQ, so that a failure prints a size and not strings of well
		// over 65536 bytes.
		EXPECT_TRUE(r.Output == c.Output) << r.Output.size() << " bytes shown";
		EXPECT_EQ(WithoutLostNames(r.Errors), c.Errors);
		EXPECT_EQ(r.ExitStatus, c.ExitStatus);
	}
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper but not the
// test that called it. The bytes must go out in one write: a short write counts as a failure.
static void WriteAll(int fd, const std::string &bytes)
{
	ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A message reaches a pipe while the stream is still coming.
TEST(Decode, LiveOutputToAPipe)
{
	RunOptions options;
	options.Out = OutputKind::Pipe;
	// With the input still open, the decoder cannot be showing the message merely because the
	// stream has ended.
	options.KeepInputOpen = true;
	Child child = Spawn(Decoder, options);
	WriteAll(child.InputFd, Signature + Summary("A", "first"));
	const std::string first = "A:1:1: note: first\n", second = "B:9: error: Fehler : second\n";
	EXPECT_EQ(ReadFor(child.OutputFd, first.size()), first);
	// The file record and its message go out together. The column is 256, meaning none, so the
	// line shows just B:9.
	WriteAll(child.InputFd, FileRecord("B") + Diagnostic(9, "Fehler", "second"));
	EXPECT_EQ(ReadFor(child.OutputFd, second.size()), second);
	WriteAll(child.InputFd, EndMarker);
	RunResult r = Finish(child, options);
	// Both messages were read above, so the end marker must bring out nothing more.
	EXPECT_EQ(r.Output, "");
	EXPECT_EQ(r.ExitStatus, 0);
}

// Once the input is open the decoder allocates no more memory from the
// system: seen through strace, no memory call follows its first read of the
// input, also for the longest texts and every form.
TEST(Decode, NoMemoryCallsWhileDecoding)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "the sanitizer's allocator makes memory calls of its own";
#endif
	const std::string strace = "/usr/bin/strace";
	// Without strace the test is skipped and not failed, so a pass elsewhere does not show that
	// this was checked.
	if (access(strace.c_str(), X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	std::string records;
	for (int i = 0; i < 2000; ++i)
		records +=
		    Summary("FILE" + std::to_string(i), std::string(static_cast<size_t>(i * 7), '\x01'));
	// Name and text both at the 65536-byte limit, in bytes that grow when converted or escaped:
	// the largest record the decoder accepts.
	records += Summary(std::string(65536, '\x81'), std::string(65536, '\x1f'));
	// A file argument and not standard input, so the decoder opens it itself and the read shows up
	// in the trace on descriptor 3.
	const std::string input = WriteTempFile(Stream(records));
	// --fail-on=error stands for the lines form. The records are all notes, so the status stays 0.
	for (const char *form : {"--json", "--records", "--fail-on=error", "--sarif", "--github"}) {
		std::string trace = WriteTempFile("");
		RunOptions options;
		options.Args = {"-e", "trace=read,brk,mmap,munmap,mremap", "-o", trace, Decoder, form, input};
		RunResult r = RunProgram(strace, options);
		std::string log = ReadFile(trace);
		unlink(trace.c_str());
		EXPECT_EQ(r.ExitStatus, 0) << r.Errors;
		// Searching for the signature passes over earlier reads, such as those of shared libraries
		// at start-up. Memory calls before this point are allowed; from here to the end of the
		// trace there may be none.
		size_t firstRead = log.find("read(3, \"BI#PIP#OK");
		ASSERT_NE(firstRead, std::string::npos) << log;
		std::string after = log.substr(firstRead);
		for (const char *call : {"brk(", "mmap(", "munmap(", "mremap("})
			EXPECT_EQ(after.find(call), std::string::npos) << form << ": " << call;
	}
	unlink(input.c_str());
}
