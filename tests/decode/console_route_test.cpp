// SPDX-License-Identifier: MIT
// asmfilter-decode on the assembler's console log itself: every form shows
// what it shows of the stream the filter makes of the same log, but that a
// line without a usable line number keeps its words; each message is out as
// soon as its line has ended; a log the filter cannot read is warned of.
#include "support/run_program.h"

#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Filter = ASMFILTER_PATH;
static const std::string Explainer = ASMFILTER_EXPLAIN_PATH;

static RunResult RunOn(const std::string &program, const std::string &input,
                       const std::vector<std::string> &args, int chunk = 0)
{
	RunOptions options;
	options.Input = input;
	options.Args = args;
	options.ChunkSize = chunk;
	if (chunk > 0)
		options.In = InputKind::SeqPacket;
	return RunProgram(program, options);
}

// The log through the filter and the decoder, as the host's stream.
static RunResult ThroughTheStream(const std::string &log, const std::vector<std::string> &args)
{
	RunResult stream = RunOn(Filter, log, {});
	EXPECT_EQ(stream.ExitStatus, 0);
	return RunOn(Decoder, stream.Output, args);
}

static std::string Lines(std::initializer_list<std::string> lines, const std::string &end = "\r\n")
{
	std::string log;
	for (const std::string &line : lines)
		log += line + end;
	return log;
}

static std::string ReadExample()
{
	return ReadFile(std::string(ASMFILTER_SOURCE_DIR) + "/examples/session.log");
}

struct LogCase {
	const char *Name;
	std::string Log;
};

// Logs of every kind of line, without a line the filter cannot number.
static std::vector<LogCase> NumberedLogs()
{
	std::string longLine = "MAIN.ASM : Fehler in Zeile 9 : " + std::string(300, 'x');
	std::string longName = std::string(260, 'N') + " : Fehler in Zeile 2 : lang";
	return {
	    {"the sample log", ReadExample()},
	    {"main-file lines, summary block, indented lines, lines without a separator",
	     Lines({"Makroassembler", "", "Assembliere A.ASM", " Durchlauf 1",
	            "A.ASM : Fehler in Zeile 3 : eins", "kein Trenner", "Assemblierzeit: 1 s",
	            " eingerueckt im Block", "Restspeicher: 4 KByte", "Assembliere B.ASM",
	            "B.ASM : Warnung in Zeile $1F Makro INIT : zwei", "B.ASM : Hinweis Zeile -65535 : drei",
	            "Assemblierzeit: 2 s", "Restspeicher: 5 KByte"})},
	    {"lines cut at 255 bytes", Lines({"Assembliere A.ASM", longLine, longName})},
	    {"a lone CR ends a line, CR LF too",
	     "Assembliere A.ASM\rA.ASM : Fehler in Zeile 1 : a\rA.ASM : "
	     "Fehler in Zeile 2 : b\r\n\r\nA.ASM : Fehler in Zeile 3 : c"},
	    {"0x1A ends the input", Lines({"Assembliere A.ASM", "A.ASM : Fehler in Zeile 1 : a"}) +
	                                "A.ASM : Fehler in Zeile 2 : b\x1a" +
	                                Lines({"A.ASM : Fehler in Zeile 3 : c"})},
	    {"zero bytes and code-page bytes",
	     Lines({std::string("Assembliere A\0B.ASM", 20),
	            std::string("A.ASM : Fehler in Zeile 4 : t\0\x81\x94", 33)})},
	};
}

static const std::vector<std::vector<std::string>> Forms = {
    {}, {"--json"}, {"--github"}, {"--sarif"}, {"--records"}, {"--no-summary"}, {"--json", "--no-summary"}};

// Read directly, in one piece and in pieces of 1 and 7 bytes, a log gives
// the very bytes, errors and status that its stream gives, in every form.
TEST(LogRoute, AgreesWithTheStream)
{
	for (const LogCase &c : NumberedLogs()) {
		for (const std::vector<std::string> &form : Forms) {
			std::vector<std::string> args = form;
			args.insert(args.end(), {"--no-resolve", "--fail-on", "warning"});
			RunResult expected = ThroughTheStream(c.Log, args);
			for (int chunk : {0, 1, 7}) {
				RunResult got = RunOn(Decoder, c.Log, args, chunk);
				std::string what = std::string(c.Name) + ", " +
				                   (form.empty() ? "lines" : form[0]) + ", pieces of " +
				                   std::to_string(chunk);
				EXPECT_EQ(got.Output, expected.Output) << what;
				EXPECT_EQ(got.Errors, expected.Errors) << what;
				EXPECT_EQ(got.ExitStatus, expected.ExitStatus) << what;
			}
		}
	}
}

static std::vector<nlohmann::json> JsonLines(const std::string &text)
{
	std::vector<nlohmann::json> lines;
	size_t at = 0;
	for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
		lines.push_back(nlohmann::json::parse(text.substr(at, end - at)));
	return lines;
}

// A line the filter cannot number gives, read directly, the message that
// the stream's file record gives, in its place, but with the words the
// explainer shows for it and a level from them; every other message is the
// stream's.
TEST(LogRoute, UnnumberedLinesKeepTheirWords)
{
	const std::string log = Lines(
	    {"Assembliere MAIN.ASM", "MAIN.ASM : Fehler in Zeile 3 : davor",
	     "MAIN.ASM : Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden",
	     "KEIN.ASM : Warnung Zeile zw\x94lf : Operand fehlt", "C.ASM : Hinweis Zeile 9", "C.ASM : ohne",
	     "MAIN.ASM : Fehler in Zeile 4 : danach", "Assemblierzeit: 1 s", "Restspeicher: 4 KByte"});
	std::vector<nlohmann::json> stream =
	    JsonLines(ThroughTheStream(log, {"--json", "--no-resolve"}).Output);
	RunResult direct = RunOn(Decoder, log, {"--json", "--no-resolve"});
	EXPECT_EQ(direct.ExitStatus, 0);
	EXPECT_EQ(direct.Errors, "");
	std::vector<nlohmann::json> got = JsonLines(direct.Output);
	std::vector<std::string> words;
	for (const nlohmann::json &line : JsonLines(RunOn(Explainer, log, {"--json"}).Output))
		if (line.value("verdict", "") == "number_rejected")
			words.push_back(line["words"]);
	ASSERT_EQ(words.size(), 4u);
	ASSERT_EQ(got.size(), stream.size());
	size_t unnumbered = 0;
	for (size_t k = 0; k < got.size(); ++k) {
		if (stream[k]["line"] != 0) {
			EXPECT_EQ(got[k], stream[k]) << k;
			continue;
		}
		EXPECT_EQ(got[k]["file"], stream[k]["file"]) << k;
		EXPECT_EQ(got[k]["line"], 0) << k;
		EXPECT_EQ(got[k]["column"], 0) << k;
		EXPECT_EQ(got[k]["text"], words[unnumbered]) << k;
		++unnumbered;
	}
	EXPECT_EQ(unnumbered, 4u);
	EXPECT_EQ(got[1]["text"], "Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden");
	EXPECT_EQ(got[1]["level"], "error");
	EXPECT_EQ(got[2]["text"], "Warnung Zeile zwölf : Operand fehlt");
	EXPECT_EQ(got[2]["level"], "warning");
	EXPECT_EQ(got[3]["level"], "note");
	EXPECT_EQ(got[4]["text"], "ohne");

	// In the lines form after the file, and counted by --fail-on error.
	RunResult lines = RunOn(Decoder, log, {"--no-resolve", "--fail-on", "error"});
	EXPECT_NE(lines.Output.find(
	              "\nMAIN.ASM: error: Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden\n"),
	          std::string::npos)
	    << lines.Output;
	EXPECT_EQ(lines.ExitStatus, 4);
	RunResult fatalOnly =
	    RunOn(Decoder, Lines({"MAIN.ASM : Fataler Fehler : Datei MAIN.ASM nicht gefunden"}),
	          {"--no-resolve", "--fail-on", "error"});
	EXPECT_EQ(fatalOnly.Output, "MAIN.ASM: error: Fataler Fehler : Datei MAIN.ASM nicht gefunden\n");
	EXPECT_EQ(fatalOnly.ExitStatus, 4);
}

// A line of the assembler's own that holds " : " (its banner) gives a file
// record whose name is no DOS file name: no file's message, shown as a note
// and not counted by --fail-on error, read directly and through the filter
// alike; a fatal error on a DOS name stays an error.
TEST(LogRoute, BannerLinesAreNotes)
{
	struct Case {
		const char *Banner;
		const char *Shown; // the lines form, --no-resolve
	} cases[] = {
	    {"NW-Makroassembler 2.0 (C) 1991 : Ersatzfirma GmbH", "NW-Makroassembler2.0(C)1991: note: "},
	    {"Makroassembler Version 2.0 : 640 KByte frei", "MakroassemblerVersion2.0: note: "},
	    {"(C) 1991 Ersatzfirma : Alle Rechte vorbehalten", "(C)1991Ersatzfirma: note: "},
	    {" : ohne Namen", nullptr}, // begins with a blank: dropped by the filter
	};
	for (const Case &c : cases) {
		std::string log =
		    Lines({c.Banner, "Assembliere MAIN.ASM", "Assemblierzeit: 1 s", "Restspeicher: 4 KByte"});
		for (bool viaStream : {false, true}) {
			std::vector<std::string> args = {"--no-resolve", "--fail-on", "error",
			                                 "--no-summary"};
			RunResult got = viaStream ? ThroughTheStream(log, args) : RunOn(Decoder, log, args);
			std::string what =
			    std::string(c.Banner) + (viaStream ? ", through the filter" : ", directly");
			EXPECT_EQ(got.ExitStatus, 0) << what << ": " << got.Output;
			if (c.Shown == nullptr) {
				EXPECT_EQ(got.Output, "") << what;
			} else {
				EXPECT_TRUE(got.Output.starts_with(c.Shown)) << what << ": " << got.Output;
			}
			EXPECT_EQ(got.Output.find("error"), std::string::npos) << what << ": " << got.Output;
		}
		RunResult json = RunOn(Decoder, log, {"--json", "--no-resolve", "--no-summary"});
		if (c.Shown != nullptr) {
			EXPECT_EQ(JsonLines(json.Output).at(0)["level"], "note") << c.Banner;
			// The CI forms annotate no file with it: the field is words.
			std::string field(c.Shown, std::strlen(c.Shown) - std::strlen(": note: "));
			RunResult github = RunOn(Decoder, log, {"--github", "--no-resolve", "--no-summary"});
			EXPECT_TRUE(github.Output.starts_with("::notice::" + field + " : ")) << github.Output;
			RunResult sarif = RunOn(Decoder, log, {"--sarif", "--no-resolve", "--no-summary"});
			nlohmann::json result = nlohmann::json::parse(sarif.Output)["runs"][0]["results"][0];
			EXPECT_FALSE(result.contains("locations")) << sarif.Output;
			EXPECT_TRUE(result["message"]["text"].get<std::string>().starts_with(field + " : "))
			    << sarif.Output;
		}
	}
	RunResult fatal = RunOn(Decoder,
	                        Lines({"NW-Makroassembler 2.0 (C) 1991 : Ersatzfirma GmbH",
	                               "C:\\INC\\IO.INC : Fataler Fehler : Datei nicht gefunden"}),
	                        {"--no-resolve", "--fail-on", "error"});
	EXPECT_EQ(fatal.Output, "NW-Makroassembler2.0(C)1991: note: Ersatzfirma GmbH\n"
	                        "C:\\INC\\IO.INC: error: Fataler Fehler : Datei nicht gefunden\n");
	EXPECT_EQ(fatal.ExitStatus, 4);
}

// A writer that waits between lines: each line's message is out, in every
// form that writes messages as they come, before the next line is written;
// the input stays open all the while.
TEST(LogRoute, EachMessageAsItsLineEnds)
{
	for (std::vector<std::string> form : {std::vector<std::string>{}, {"--json"}, {"--github"}}) {
		RunOptions options;
		options.Args = form;
		options.Args.push_back("--no-resolve");
		options.Out = OutputKind::Pipe;
		options.KeepInputOpen = true;
		Child child = Spawn(Decoder, options);
		std::string all;
		const char *lines[] = {"Assembliere MAIN.ASM\r\n", "MAIN.ASM : Fehler in Zeile 3 : eins\r\n",
		                       "MAIN.ASM : Fataler Fehler : zwei\r",
		                       "\nMAIN.ASM : Warnung in Zeile 5 : drei\r\n"};
		const char *wanted[] = {nullptr, "eins", "zwei", "drei"};
		for (int k = 0; k < 4; ++k) {
			ASSERT_EQ(write(child.InputFd, lines[k], std::strlen(lines[k])),
			          static_cast<ssize_t>(std::strlen(lines[k])));
			if (wanted[k] == nullptr)
				continue;
			EXPECT_TRUE(ReadUntil(child.OutputFd, wanted[k], all))
			    << (form.empty() ? "lines" : form[0]) << ": " << wanted[k]
			    << " is not out before the next line";
		}
		RunResult r = Finish(child, options);
		EXPECT_EQ(r.ExitStatus, 0);
	}
}

// A log the filter cannot read as the assembler's is warned of, once, on
// standard error; the filter itself says nothing, as ever.
TEST(LogRoute, Warnings)
{
	struct {
		const char *Name;
		std::string Log;
		std::string Warning;
	} cases[] = {
	    {"LF alone ends no line",
	     Lines({"Assembliere MAIN.ASM", "MAIN.ASM : Fehler in Zeile 3 : x"}, "\n"),
	     "asmfilter-decode: warning: standard input: line 1 holds an LF, but only a CR (or CR LF) ends a "
	     "line "
	     "of the assembler's log: lines that end with LF alone are read as one\n"},
	    {"a log that is fine", Lines({"Assembliere MAIN.ASM"}), ""},
	};
	for (const auto &c : cases) {
		for (int chunk : {0, 1}) {
			RunResult r = RunOn(Decoder, c.Log, {}, chunk);
			EXPECT_EQ(r.Errors, c.Warning) << c.Name;
			EXPECT_EQ(r.ExitStatus, 0) << c.Name;
		}
		EXPECT_EQ(RunOn(Filter, c.Log, {}).Errors, "") << c.Name;
	}
	RunResult named = RunOn(Decoder, "", {WriteTempFile("hallo\n")});
	EXPECT_NE(named.Errors.find("line 1 holds an LF"), std::string::npos) << named.Errors;
}

// Input that is not the assembler's fails as empty input does: output of
// which no line is one the filter's rules take, naming its first line, and
// input that begins as the stream does and then breaks its signature. A DOS
// program's run-time error is the assembler's last words: an error of the
// main file, with the messages before and after it.
TEST(LogRoute, NotTheAssemblers)
{
	const std::string notLog =
	    "asmfilter-decode: standard input is not the assembler's log: no line of it "
	    "names a file, a summary or a diagnostic (asmfilter-explain shows how each "
	    "is read); its first line: ";
	struct {
		const char *Name;
		std::string Input;
		std::vector<std::string> Args;
		std::string Output;
		std::string Errors;
		int ExitStatus;
	} cases[] = {
	    {"DOS's words for a missing program",
	     Lines({"Bad command or file name", " ", ""}),
	     {},
	     "",
	     notLog + "\"Bad command or file name\"\n",
	     1},
	    {"the same, whatever --fail-on says",
	     Lines({"Bad command or file name"}),
	     {"--fail-on", "warning"},
	     "",
	     notLog + "\"Bad command or file name\"\n",
	     1},
	    {"a first line with bytes that do not show",
	     Lines({"\x81"
	            "ber\tall",
	            "nichts"}),
	     {},
	     "",
	     notLog + "\"\\x81ber\\x09all\"\n",
	     1},
	    {"a broken signature",
	     std::string("BI#PIP#NO\0\0A\0\x01\x03\0", 15) + "A : x\r\n",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 7: expected the signature \"BI#PIP#OK\" and 00, found "
	     "4E\n",
	     1},
	    {"the signature's first bytes alone",
	     "BI#\r\n",
	     {},
	     "",
	     "asmfilter-decode: standard input: byte 3: expected the signature \"BI#PIP#OK\" and 00, found "
	     "0D\n",
	     1},
	    {"a run-time error first, messages behind it",
	     Lines({"Runtime error 200 at 0000:0091.", "Assembliere MAIN.ASM",
	            "MAIN.ASM : Fehler in Zeile 3 : eins"}),
	     {"--fail-on", "error"},
	     ": error: Runtime error 200 at 0000:0091.\nMAIN.ASM:3: error: Fehler : eins\n",
	     "",
	     4},
	    {"a run-time error alone fails --fail-on error",
	     Lines({"Runtime error 200 at 0000:0091."}),
	     {"--fail-on", "error"},
	     ": error: Runtime error 200 at 0000:0091.\n",
	     "",
	     4},
	    {"a run-time error of the main file",
	     Lines({"Assembliere MAIN.ASM", "Runtime error 204 at 1A2B:00FF"}),
	     {"--json"},
	     "{\"file\":\"MAIN.ASM\",\"line\":0,\"column\":0,\"level\":\"error\",\"text\":\"Runtime error "
	     "204 at "
	     "1A2B:00FF\"}\n",
	     "",
	     0},
	    {"the filter's own report is still its stream",
	     "Runtime error 101 at 0002:0006.\r\n",
	     {},
	     "",
	     "asmfilter-decode: the filter stopped: Runtime error 101 at 0002:0006.\n",
	     3},
	};
	for (const auto &c : cases) {
		for (int chunk : {0, 1}) {
			RunResult r = RunOn(Decoder, c.Input, c.Args, chunk);
			EXPECT_EQ(r.Output, c.Output) << c.Name << ", chunk " << chunk;
			EXPECT_EQ(WithoutLostNames(r.Errors), c.Errors) << c.Name << ", chunk " << chunk;
			EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name << ", chunk " << chunk;
		}
	}
}
