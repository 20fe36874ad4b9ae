// SPDX-License-Identifier: MIT
// asmfilter-explain run as a program: the records it says each line gives
// are the records the built filter writes for the same input; each verdict,
// cut, LF and 0x1A is told; options and faults end as documented.
#include "filter/candidate_cases.h"
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <unistd.h>

static const std::string Filter = ASMFILTER_PATH;
static const std::string Explain = ASMFILTER_EXPLAIN_PATH;

// One record as the host reads it; a file record has Kind "file" and no
// line, column or text.
struct HostRecord {
	std::string Kind;
	std::string File;
	unsigned Line = 0;
	unsigned Column = 0;
	std::string Text;

	bool operator==(const HostRecord &) const = default;
};

static std::ostream &operator<<(std::ostream &out, const HostRecord &r)
{
	return out << r.Kind << " '" << r.File << "' " << r.Line << ":" << r.Column << " '" << r.Text << "'";
}

// The records of a complete stream, read straight from its bytes.
static std::vector<HostRecord> StreamRecords(const std::string &s)
{
	std::vector<HostRecord> records;
	EXPECT_EQ(s.compare(0, Signature.size(), Signature), 0);
	EXPECT_EQ(s.back(), '\x7f');
	std::string file;
	for (size_t i = Signature.size(); i + 1 < s.size();) {
		HostRecord r;
		char kind = s[i++];
		if (kind == 0x01) {
			r.Line = static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8;
			r.Column = static_cast<unsigned char>(s[i + 2]) | static_cast<unsigned char>(s[i + 3])
			                                                      << 8;
			i += 4;
		}
		size_t end = s.find('\0', i);
		std::string text = s.substr(i, end - i);
		i = end + 1;
		if (kind == 0x00) {
			file = text;
			records.push_back({"file", file, 0, 0, ""});
		} else {
			records.push_back({"message", file, r.Line, r.Column, text});
		}
	}
	return records;
}

// A JSON string shown from ISO-8859-1 back to its bytes: every code point is
// one byte.
static std::string Latin1Bytes(const std::string &utf8)
{
	std::string bytes;
	for (size_t i = 0; i < utf8.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(utf8[i]);
		if (c >= 0x80) {
			EXPECT_TRUE(c == 0xC2 || c == 0xC3) << "not from ISO-8859-1: " << utf8;
			c = static_cast<unsigned char>((c & 0x03) << 6 |
			                               (static_cast<unsigned char>(utf8[++i]) & 0x3F));
		}
		bytes += static_cast<char>(c);
	}
	return bytes;
}

static RunResult RunExplain(const std::string &input, std::vector<std::string> args, int chunkSize = 0)
{
	RunOptions options;
	options.Input = input;
	options.ChunkSize = chunkSize;
	options.Args = std::move(args);
	return RunProgram(Explain, options);
}

// The records the explanation says the lines give, in order; checks that the
// lines are numbered 1, 2, 3 ... and that the JSON is valid.
static std::vector<HostRecord> ExplainedRecords(const std::string &input)
{
	RunResult r = RunExplain(input, {"--json", "--encoding", "ISO-8859-1"});
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(r.Errors, "");
	std::vector<HostRecord> records;
	std::istringstream lines(r.Output);
	std::string text;
	long long number = 0;
	while (std::getline(lines, text)) {
		nlohmann::json line = nlohmann::json::parse(text);
		if (line["event"] != "line")
			continue;
		EXPECT_EQ(line["number"].get<long long>(), ++number) << text;
		for (const nlohmann::json &record : line["records"]) {
			HostRecord h;
			h.Kind = record["kind"];
			h.File = Latin1Bytes(record["file"]);
			if (h.Kind == "message") {
				h.Line = record["line"];
				h.Column = record["column"];
				h.Text = Latin1Bytes(record["text"]);
			}
			records.push_back(h);
		}
	}
	return records;
}

// The filter's own records for the same input.
static std::vector<HostRecord> FilteredRecords(const std::string &input)
{
	RunOptions options;
	options.Input = input;
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(r.ExitStatus, 0);
	return StreamRecords(r.Output);
}

TEST(Explain, RecordsAreTheFiltersRecords)
{
	std::string table;
	for (const CandidateCase &c : CandidateCases())
		table += c.Line + "\r\n";
	std::string bytes;
	for (int b = 0; b < 256; ++b)
		if (b != '\r' && b != 0x1A)
			bytes += static_cast<char>(b);
	const std::string inputs[] = {
	    ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log"),
	    table,
	    // Every byte in a file name and a message; summary lines of an empty
	    // main file and of a named one; a cut line.
	    "F" + bytes + " : K Zeile 1 : " + bytes + "\r\nAssemblierzeit " + bytes.substr(0, 200) +
	        "\rAssembliere X Y\r" + std::string(300, 'z') +
	        "\rRestspeicher\rX : K Zeile 2 : " + std::string(300, 'm') + "\r",
	};
	for (const std::string &input : inputs) {
		std::vector<HostRecord> filtered = FilteredRecords(input);
		EXPECT_FALSE(filtered.empty());
		EXPECT_EQ(ExplainedRecords(input), filtered);
	}
}

// One line of each verdict, a cut line, LFs and a 0x1A.
TEST(Explain, TellsWhatBecomesOfEachLine)
{
	const std::string input = "Makroassembler 3.1\r\n"
	                          "\r\n"
	                          "Assembliere MAIN.ASM\r\n"
	                          " Durchlauf 1\r\n"
	                          "MAIN.ASM : Fehler in Zeile 17 : Unbekannter Befehl\r\n"
	                          "KEIN.ASM : Fehler Zeile zw\x94lf : nicht gezeigt\r\n"
	                          "A : W Zeile $1F x : y\r\n"
	                          "Assemblierzeit: 1 s\r\n"
	                          " Fehler: 1\r\n"
	                          "Restspeicher: 4 KByte\r\n"
	                          "eins\nzwei\n\r" +
	                          std::string(300, 'a') + "\r\n" +
	                          "B : K Zeile 1 : vor dem Ende\x1A nie gelesen\r";
	RunResult r = RunExplain(input, {});
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(r.Errors, "");
	const std::string expected =
	    "1: dropped (a diagnostic candidate without \" : \"): \"Makroassembler 3.1\"\n"
	    "2: dropped (empty)\n"
	    "3: main file (begins with \"Assembliere\"): \"MAIN.ASM\"; nothing is written\n"
	    "4: dropped (begins with a space outside the summary block): \" Durchlauf 1\"\n"
	    "5: diagnostic (its line number converts): file \"MAIN.ASM\", message at line 17, column 256: "
	    "\"Fehler : Unbekannter Befehl\"\n"
	    "6: file record only (no usable line number): file \"KEIN.ASM\", no message; its words, a "
	    "message without a line: \"Fehler Zeile zwölf : nicht gezeigt\"; line-number text \"zwölf\"\n"
	    "7: diagnostic (its line number converts): file \"A\", message at line 31, column 256: "
	    "\"W (x) : y\" (line-number text \"$1F\")\n"
	    "8: summary line (holds \"Assemblierzeit\": opens the summary block): sent as file \"MAIN.ASM\", "
	    "message at line 1, column 1: \"Assemblierzeit: 1 s\"\n"
	    "9: summary line (inside the summary block): sent as file \"MAIN.ASM\", message at line 1, "
	    "column 1: \" Fehler: 1\"\n"
	    "10: summary line (holds \"Restspeicher\": closes the summary block): sent as file \"MAIN.ASM\", "
	    "message at line 1, column 1: \"Restspeicher: 4 KByte\"\n"
	    "11: dropped (a diagnostic candidate without \" : \"): \"eins\\x0Azwei\\x0A\"; it holds 2 LFs, "
	    "and "
	    "only a CR ends a line\n"
	    "12: dropped (a diagnostic candidate without \" : \"): \"" +
	    std::string(255, 'a') +
	    "\"; cut: the line keeps its first 255 bytes, 45 more were dropped\n"
	    "13: diagnostic (its line number converts): file \"B\", message at line 1, column 256: "
	    "\"K : vor dem Ende\"\n"
	    "end: the byte 0x1A at offset " +
	    std::to_string(input.find('\x1A')) + " ends the input; nothing behind it is read\n";
	EXPECT_EQ(r.Output, expected);
}

// A banner with " : " gives a file record whose name is no DOS file name:
// the explainer says that the host tools show it as a note.
TEST(Explain, BannerLinesAreNoFilesMessages)
{
	RunResult r = RunExplain("NW-Makroassembler 2.0 (C) 1991 : Ersatzfirma GmbH\r\n"
	                         "MAIN.ASM : Fataler Fehler : Datei fehlt\r\n",
	                         {});
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(
	    r.Output,
	    "1: file record only (no usable line number): file \"NW-Makroassembler2.0(C)1991\", no "
	    "message; its words, a message without a line: \"Ersatzfirma GmbH\"; no \"Zeile\" in it; no "
	    "DOS file name: no file's message, which the host tools show as a note\n"
	    "2: file record only (no usable line number): file \"MAIN.ASM\", no message; its words, a "
	    "message without a line: \"Fataler Fehler : Datei fehlt\"; no \"Zeile\" in it\n");
}

// The offset of the 0x1A is counted from the bytes read, whatever their
// pieces: as one write, byte by byte, and as a file.
TEST(Explain, EndMarkOffset)
{
	const std::string inputs[] = {
	    std::string("\x1A", 1),           "X : K Zeile 1 : a\r\n\x1A",
	    "X : K Zeile 1 : a\r\x1A\n",      std::string(200, 'x') + "\x1A" + std::string(100, 'y'),
	    std::string(500, 'x') + "\x1A\r", std::string(127, 'x') + "\r\x1A\x1A",
	};
	for (const std::string &input : inputs) {
		const std::string expected =
		    "{\"event\":\"end_mark\",\"offset\":" + std::to_string(input.find('\x1A')) + "}\n";
		for (int chunk : {0, 1}) {
			RunResult r = RunExplain(input, {"--json"}, chunk);
			EXPECT_EQ(r.ExitStatus, 0);
			ASSERT_GE(r.Output.size(), expected.size());
			EXPECT_EQ(r.Output.substr(r.Output.size() - expected.size()), expected) << chunk;
		}
		std::string path = WriteTempFile(input);
		RunResult r = RunExplain("", {"--json", path});
		unlink(path.c_str());
		EXPECT_TRUE(r.Output.ends_with(expected)) << r.Output;
	}
	// No 0x1A: no end line.
	RunResult r = RunExplain("A\rB", {});
	EXPECT_EQ(r.Output.find("end:"), std::string::npos);
}

// The code page of the texts: CP437 by default, any other by name.
TEST(Explain, CodePage)
{
	const std::string input = "X : K Zeile 1 : gek\x81rzt \xE1\r";
	struct {
		std::vector<std::string> Args;
		std::string Text;
	} cases[] = {
	    {{}, "gekürzt ß"},
	    {{"--encoding", "CP850"}, "gekürzt ß"},
	    {{"--encoding=ISO-8859-1"}, "gek\\x81rzt á"}, // a control character: the stream's byte
	    {{"--encoding", "UTF-8"}, "gek\\x81rzt \\xE1"},
	};
	for (const auto &c : cases) {
		RunResult r = RunExplain(input, c.Args);
		EXPECT_EQ(r.ExitStatus, 0);
		EXPECT_NE(r.Output.find("\"K : " + c.Text + "\"\n"), std::string::npos) << r.Output;
	}
}

TEST(Explain, OptionsAndFaults)
{
	struct {
		std::vector<std::string> Args;
		InputKind In;
		OutputKind Out;
		int Status;
		std::string Errors; // the start of standard error
	} cases[] = {
	    {{"--frobnicate"},
	     InputKind::Pipe,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: unknown option '--frobnicate'"},
	    {{"a", "b"},
	     InputKind::Pipe,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: more than one input named"},
	    {{"--encoding"}, InputKind::Pipe, OutputKind::File, 2, "asmfilter-explain: --encoding needs"},
	    {{"--encoding", "NO-SUCH-PAGE"},
	     InputKind::Pipe,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: unknown code page 'NO-SUCH-PAGE'"},
	    {{"/nonexistent/build.log"},
	     InputKind::Pipe,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: cannot open '/nonexistent/build.log': No such file or directory"},
	    {{"/tmp"},
	     InputKind::Pipe,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: cannot read /tmp: Is a directory"},
	    {{},
	     InputKind::Directory,
	     OutputKind::File,
	     2,
	     "asmfilter-explain: cannot read standard input: Is a directory"},
	    {{},
	     InputKind::Pipe,
	     OutputKind::DevFull,
	     2,
	     "asmfilter-explain: cannot write: No space left on device"},
	    {{"--help"}, InputKind::Pipe, OutputKind::File, 0, ""},
	    {{"--version"}, InputKind::Pipe, OutputKind::File, 0, ""},
	};
	for (const auto &c : cases) {
		RunOptions options;
		options.Input = "A\r";
		options.Args = c.Args;
		options.In = c.In;
		options.Out = c.Out;
		RunResult r = RunProgram(Explain, options);
		std::string what = c.Args.empty() ? "(no arguments)" : c.Args[0];
		EXPECT_EQ(r.ExitStatus, c.Status) << what;
		EXPECT_EQ(r.Errors.rfind(c.Errors, 0), 0u) << what << ": " << r.Errors;
		EXPECT_EQ(std::count(r.Errors.begin(), r.Errors.end(), '\n'), c.Status == 0 ? 0 : 1) << what;
	}
	// A very long name is shortened in its middle; the reason stays whole.
	std::string longPath;
	for (int i = 0; i < 2400; ++i)
		longPath += "d/";
	RunResult tooLong = RunExplain("", {longPath + "x"});
	EXPECT_EQ(tooLong.ExitStatus, 2);
	EXPECT_TRUE(tooLong.Errors.ends_with("/d/x': File name too long\n")) << tooLong.Errors;
	EXPECT_LT(tooLong.Errors.size(), 400u);
	RunResult version = RunExplain("", {"--version"});
	EXPECT_EQ(version.Output, "asmfilter-explain " ASMFILTER_VERSION "\n");
	RunResult help = RunExplain("", {"--help"});
	EXPECT_EQ(help.Output.rfind("Usage: asmfilter-explain", 0), 0u);
	// "-" is standard input.
	RunResult dash = RunExplain("\r", {"-"});
	EXPECT_EQ(dash.Output, "1: dropped (empty)\n");
}

// A line's explanation shows as soon as the line is complete, before more
// input comes: the explainer does not wait for the rest to write it out.
TEST(Explain, ShowsEachLineAsItComes)
{
	RunOptions options;
	options.Out = OutputKind::Pipe;
	options.KeepInputOpen = true;
	Child child = Spawn(Explain, options);
	ASSERT_EQ(write(child.InputFd, "\r", 1), 1);
	std::string seen;
	char buffer[256];
	while (seen.find('\n') == std::string::npos) {
		pollfd ready = {child.OutputFd, POLLIN, 0};
		ASSERT_EQ(poll(&ready, 1, 5000), 1) << "no explanation while the input stays open";
		ssize_t n = read(child.OutputFd, buffer, sizeof buffer);
		ASSERT_GT(n, 0);
		seen.append(buffer, static_cast<size_t>(n));
	}
	EXPECT_EQ(seen, "1: dropped (empty)\n");
	RunResult r = Finish(child, options);
	EXPECT_EQ(r.ExitStatus, 0);
}
