// SPDX-License-Identifier: MIT
// Every form of the built, confined host tools shows every text whole and as
// valid UTF-8, whatever the code page makes of a byte: one that keeps ASCII,
// one that gives twelve UTF-8 bytes for one (TSCII), an EBCDIC one and
// UTF-16. The tools' own words stay as they are written.
#include "support/run_program.h"
#include "support/stream_bytes.h"
#include "support/uri_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iconv.h>
#include <set>

static const std::string Filter = ASMFILTER_PATH;
static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Explainer = ASMFILTER_EXPLAIN_PATH;

static const char *const CodePages[] = {"CP437", "TSCII", "IBM037", "UTF-16"};

// A message record of a well-formed stream, with the file record before it.
struct RawMessage {
	std::string File;
	unsigned Line;
	unsigned Column;
	std::string Text;
};

// The messages of a well-formed stream, read straight from its bytes.
static std::vector<RawMessage> MessagesOf(const std::string &s)
{
	std::vector<RawMessage> messages;
	std::string file;
	for (size_t i = Signature.size(); i + 1 < s.size();) {
		char kind = s[i++];
		unsigned line = 0, column = 0;
		if (kind == 0x01) {
			line = static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8;
			column = static_cast<unsigned char>(s[i + 2]) | static_cast<unsigned char>(s[i + 3])
			                                                    << 8;
			i += 4;
		}
		size_t end = s.find('\0', i);
		std::string text = s.substr(i, end - i);
		i = end + 1;
		if (kind == 0x00)
			file = text;
		else
			messages.push_back({file, line, column, text});
	}
	return messages;
}

// The bytes converted to UTF-8 in one go, as the code page has them; false
// when some do not convert (the tools then show them as \xHH).
static bool Converted(const char *codePage, const std::string &raw, std::string &utf8)
{
	iconv_t cd = iconv_open("UTF-8", codePage);
	if (cd == reinterpret_cast<iconv_t>(-1))
		return false;
	utf8.assign(raw.size() * 16 + 16, '\0');
	char *in = const_cast<char *>(raw.data());
	size_t inLeft = raw.size();
	char *out = utf8.data();
	size_t outLeft = utf8.size();
	bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) &&
	          iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1);
	iconv_close(cd);
	utf8.resize(utf8.size() - outLeft);
	return ok;
}

static bool IsValidUtf8(const std::string &s)
{
	for (size_t i = 0; i < s.size();) {
		unsigned char b = static_cast<unsigned char>(s[i]);
		size_t length = b < 0x80                 ? 1
		                : b >= 0xC2 && b <= 0xDF ? 2
		                : b >= 0xE0 && b <= 0xEF ? 3
		                : b >= 0xF0 && b <= 0xF4 ? 4
		                                         : 0;
		if (length == 0 || i + length > s.size())
			return false;
		for (size_t k = 1; k < length; ++k)
			if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
				return false;
		i += length;
	}
	return true;
}

// True for UTF-8 that shows on a line as it is: no control character (C0,
// DEL or C1) and no backslash, which would begin an escape.
static bool ShowsAsItIs(const std::string &utf8)
{
	for (size_t i = 0; i < utf8.size(); ++i) {
		unsigned char b = static_cast<unsigned char>(utf8[i]);
		unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
		if (b < 0x20 || b == 0x7F || b == '\\' || (b == 0xC2 && next < 0xA0))
			return false;
	}
	return true;
}

// The kind of a diagnostic: its text before " : ", without a parenthesised
// extra; empty for a summary line or a text without " : ".
static std::string RuleKind(const RawMessage &m)
{
	size_t colon = m.Column == 1 ? std::string::npos : m.Text.find(" : ");
	std::string kind = colon == std::string::npos ? "" : m.Text.substr(0, colon);
	size_t extra = kind.find(" (");
	if (extra != std::string::npos && kind.back() == ')')
		kind.resize(extra);
	return kind;
}

static std::vector<std::string> LinesOf(const std::string &s)
{
	std::vector<std::string> lines;
	for (size_t start = 0, end; (end = s.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(s.substr(start, end - start));
	return lines;
}

// A stream whose file name and texts are 65536 bytes long, the most the
// decoder takes; 82 is printable in every code page of the table (TSCII
// makes four characters of it).
static std::string StreamAtTheLimit()
{
	const std::string longest(65536, '\x82');
	return Stream(FileRecord(longest) + Message(3, 256, longest) + Message(1, 1, longest));
}

static std::string SampleStream()
{
	RunOptions filterRun;
	filterRun.Input = ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log");
	return RunProgram(Filter, filterRun).Output;
}

// Checks one decoder form's output of the messages against their texts as
// converted in one go: every text whole, the fixed words as written.
static void CheckDecoded(const std::string &form, const char *codePage,
                         const std::vector<RawMessage> &messages, const std::string &output,
                         const std::string &what)
{
	std::vector<std::string> lines = LinesOf(output);
	// Where a text converts cleanly, the form must hold all of it.
	auto expect = [&](const std::string &raw, std::string &utf8) {
		return Converted(codePage, raw, utf8);
	};
	if (form == "--json") {
		ASSERT_EQ(lines.size(), messages.size()) << what;
		for (size_t k = 0; k < messages.size(); ++k) {
			nlohmann::json j = nlohmann::json::parse(lines[k], nullptr, false);
			ASSERT_FALSE(j.is_discarded()) << what << ": " << lines[k].substr(0, 200);
			std::string file, text;
			if (expect(messages[k].File, file)) {
				EXPECT_TRUE(j["file"] == file) << what;
			}
			if (expect(messages[k].Text, text)) {
				EXPECT_TRUE(j["text"] == text) << what;
			}
			EXPECT_EQ(j["line"], messages[k].Line) << what;
		}
	} else if (form == "--sarif") {
		nlohmann::json log = nlohmann::json::parse(output, nullptr, false);
		ASSERT_FALSE(log.is_discarded()) << what;
		EXPECT_EQ(log["version"], "2.1.0") << what;
		EXPECT_EQ(log["runs"][0]["tool"]["driver"]["name"], "asmfilter-decode") << what;
		EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], true) << what;
		// Summary lines are the run's notes; every other message a result.
		const nlohmann::json &results = log["runs"][0]["results"];
		const nlohmann::json &notes = log["runs"][0]["invocations"][0]["toolExecutionNotifications"];
		size_t result = 0, note = 0;
		for (const RawMessage &m : messages) {
			std::string kind = RuleKind(m), text, file, rule;
			if (m.Column == 1) {
				ASSERT_LT(note, notes.size()) << what;
				EXPECT_EQ(notes[note]["level"], "note") << what;
				if (expect(m.Text, text)) {
					EXPECT_TRUE(notes[note]["message"]["text"] == text) << what;
				}
				++note;
				continue;
			}
			ASSERT_LT(result, results.size()) << what;
			const nlohmann::json &r = results[result++];
			if (kind.empty())
				EXPECT_EQ(r["ruleId"], "unclassified") << what;
			else if (expect(kind, rule)) {
				EXPECT_TRUE(r["ruleId"] == rule) << what;
			}
			if (expect(m.Text, text)) {
				EXPECT_TRUE(r["message"]["text"] == text) << what;
			}
			std::string uri = r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
			if (expect(m.File, file) && ShowsAsItIs(file)) {
				EXPECT_TRUE(PercentDecoded(uri) == file) << what;
			}
		}
		EXPECT_EQ(result, results.size()) << what;
	} else if (form == "--github") {
		// A workflow command per message, a plain line per summary line.
		ASSERT_EQ(lines.size(), messages.size()) << what;
		for (size_t k = 0; k < messages.size(); ++k) {
			const std::string &line = lines[k];
			bool summary = messages[k].Column == 1;
			bool command = line.starts_with("::error ") || line.starts_with("::warning ") ||
			               line.starts_with("::notice ");
			EXPECT_TRUE(command != summary) << what << ": " << line.substr(0, 200);
			std::string text;
			if (expect(messages[k].Text, text) && ShowsAsItIs(text) &&
			    text.find('%') == std::string::npos) {
				EXPECT_TRUE(line.ends_with((summary ? ": " : "::") + text)) << what;
			}
		}
	} else if (form == "--records") {
		EXPECT_TRUE(lines.front() == "0 signature" && lines.back().ends_with(" end")) << what;
		for (const RawMessage &m : messages) {
			std::string quoted;
			for (unsigned char c : m.Text) {
				static const char hex[] = "0123456789ABCDEF";
				if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
					quoted += static_cast<char>(c);
				else if (c == '"' || c == '\\')
					quoted += std::string("\\") + static_cast<char>(c);
				else
					quoted += std::string("\\x") + hex[c >> 4] + hex[c & 15];
			}
			EXPECT_NE(output.find(" \"" + quoted + "\"\n"), std::string::npos) << what;
		}
	} else {
		ASSERT_EQ(lines.size(), messages.size()) << what;
		for (size_t k = 0; k < messages.size(); ++k) {
			std::string file, text;
			if (expect(messages[k].File, file) && expect(messages[k].Text, text) &&
			    ShowsAsItIs(file + text)) {
				EXPECT_TRUE(lines[k].starts_with(file + ":") &&
				            lines[k].ends_with(": " + text))
				    << what;
			}
		}
	}
}

TEST(WholeTexts, EveryDecoderFormInEveryCodePage)
{
	const std::pair<const char *, std::string> streams[] = {
	    {"fields at the limit", StreamAtTheLimit()},
	    {"the sample through the filter", SampleStream()},
	};
	const std::string forms[] = {"", "--json", "--records", "--sarif", "--github"};
	for (const auto &[streamName, stream] : streams) {
		std::vector<RawMessage> messages = MessagesOf(stream);
		ASSERT_FALSE(messages.empty());
		for (const char *codePage : CodePages) {
			for (const std::string &form : forms) {
				std::string what = std::string(streamName) + ", " + codePage + ", " +
				                   (form.empty() ? "lines" : form);
				RunOptions options;
				options.Input = stream;
				options.Args = {"--encoding", codePage};
				if (!form.empty())
					options.Args.push_back(form);
				RunResult r = RunProgram(Decoder, options);
				EXPECT_EQ(r.Signal, 0) << what;
				EXPECT_EQ(r.ExitStatus, 0) << what << ": " << r.Errors;
				EXPECT_EQ(WithoutLostNames(r.Errors), "") << what;
				ASSERT_TRUE(IsValidUtf8(r.Output)) << what;
				CheckDecoded(form, codePage, messages, r.Output, what);
			}
		}
	}
}

// The explainer's reasons are its own words, the same in every code page;
// its texts are valid UTF-8 and its text form quotes them unambiguously.
TEST(WholeTexts, TheExplainerInEveryCodePage)
{
	const std::string log = ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log");
	std::vector<std::string> reasons;
	for (const char *codePage : CodePages) {
		for (bool json : {false, true}) {
			std::string what = std::string(codePage) + (json ? ", --json" : ", text");
			RunOptions options;
			options.Input = log;
			options.Args = {"--encoding", codePage};
			if (json)
				options.Args.push_back("--json");
			RunResult r = RunProgram(Explainer, options);
			EXPECT_EQ(r.Signal, 0) << what;
			EXPECT_EQ(r.ExitStatus, 0) << what << ": " << r.Errors;
			ASSERT_TRUE(IsValidUtf8(r.Output)) << what;
			if (!json) {
				if (std::string(codePage) == "CP437") {
					EXPECT_NE(
					    r.Output.find("\"Fehler : Unbekannter Befehl \\\"MOVX\\\"\"\n"),
					    std::string::npos)
					    << r.Output;
				}
				continue;
			}
			std::vector<std::string> these;
			for (const std::string &line : LinesOf(r.Output)) {
				nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
				ASSERT_FALSE(j.is_discarded()) << what << ": " << line;
				if (j["event"] == "line")
					these.push_back(j["reason"]);
			}
			if (reasons.empty())
				reasons = these;
			EXPECT_EQ(these, reasons) << what;
		}
	}
}
