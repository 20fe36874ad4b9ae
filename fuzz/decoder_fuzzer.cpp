// SPDX-License-Identifier: MIT
// The decoder in process on any bytes, in every output form. The bytes are
// read as a stream, from memory in one block and from a pipe in pieces of
// pseudo-random sizes, and checked against a plain model of the stream's
// rules: the same records at the same offsets, the same end, and as many
// messages shown as there are message records before the first fault. Every
// JSON line must parse, every text must be shown whole (as the code page
// converts it in one go), the exit status must be a documented one, and
// nothing may be allocated while decoding (the decoder runs confined from
// there on). One code page gives up to twelve UTF-8 bytes for one byte.
// The same bytes are then read as an assembler log: the stream the filter
// makes of them, read back and written again, must give the very same bytes.
// For half of the inputs the file names are looked up in a small tree of
// real folders made at start-up, as the drive C: and the folder of relative
// names, under the same checks.
#include "memory_system.h"
#include "stream_encoder.h"
#include "stream_model.h"

#include "decode/form.h"
#include "decode/options.h"
#include "decode/output.h"
#include "decode/severity.h"
#include "decode/stream_reader.h"
#include "shown/code_page.h"
#include "shown/dos_name.h"
#include "shown/file_name.h"
#include "shown/utf8.h"

#include <nlohmann/json.hpp>
#include <sanitizer/allocator_interface.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// How a form's output is checked.
enum class Check {
	Lines,       // one line per message: valid UTF-8 without control characters
	JsonLines,   // one JSON object per message
	Records,     // one line per record, beginning with the record's offset
	Sarif,       // one SARIF log: valid JSON, a result per message
	GithubLines, // a workflow command per message, one more for a stream that failed
};

struct FormUnderTest {
	const char *Option; // null: the default form
	Check How;
};

// Every output form of the decoder; adding one is one line.
static const FormUnderTest Forms[] = {
    {nullptr, Check::Lines},          // FILE:LINE:COLUMN: LEVEL: TEXT
    {"--json", Check::JsonLines},     // a JSON object per message
    {"--records", Check::Records},    // every record with its offset
    {"--sarif", Check::Sarif},        // one SARIF log
    {"--github", Check::GithubLines}, // a workflow command per message
};

static const char *const Encodings[] = {"CP437", "UTF-8", "TSCII"};

// The statuses the decoder documents.
static constexpr int StatusComplete = 0;
static constexpr int StatusBroken = 1;
static constexpr int StatusTrouble = 2;
static constexpr int StatusFilterStopped = 3;
static constexpr int StatusLevelSeen = 4;

[[noreturn]] static void Fail(const char *what, const std::string &detail = {})
{
	std::fprintf(stderr, "decoder_fuzzer: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
	std::abort();
}

// ---- Allocations while decoding: the decoder allocates nothing after its
// sandbox point.

static bool CountAllocations;
static size_t Allocations;

static void OnMalloc(const volatile void *, size_t)
{
	if (CountAllocations)
		++Allocations;
}

static void OnFree(const volatile void *) {}

// ---- What the decoder wrote, checked line by line as it comes.

struct Shown {
	Check How;
	const Model *Expected;
	const char *Encoding;
	size_t Lines;
	size_t Messages;
	int HighestLevel; // -1: no message; else a Level as a number
	std::uint64_t Hash;
	size_t Length;
	std::string Kept;     // the output, while it is short
	std::string Partial;  // an unfinished line
	std::string Document; // Sarif: the whole output
	size_t EndLength;     // GithubLines: the length of the failed stream's command
};

static constexpr size_t KeptLimit = 1 << 20;
static Shown *Seeing;

// True for bytes that are valid UTF-8 with no control character (C0, DEL or C1).
static bool IsShowableUtf8(std::string_view s)
{
	for (size_t i = 0; i < s.size();) {
		unsigned char b = static_cast<unsigned char>(s[i]);
		if (b < 0x80) {
			if (b < 0x20 || b == 0x7F)
				return false;
			++i;
			continue;
		}
		size_t length = b >= 0xC2 && b <= 0xDF   ? 2
		                : b >= 0xE0 && b <= 0xEF ? 3
		                : b >= 0xF0 && b <= 0xF4 ? 4
		                                         : 0;
		if (length == 0 || i + length > s.size())
			return false;
		unsigned cp = b & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
		for (size_t k = 1; k < length; ++k) {
			unsigned char c = static_cast<unsigned char>(s[i + k]);
			if ((c & 0xC0) != 0x80)
				return false;
			cp = cp << 6 | (c & 0x3Fu);
		}
		unsigned min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
		if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
			return false;
		i += length;
	}
	return true;
}

// The model's n-th message as the forms show them.
static const ModelRecord &NthMessage(const Model &model, size_t n)
{
	if (n >= model.Shown.size())
		Fail("more messages shown than the stream holds");
	return model.Shown[n];
}

// True for a summary line, which SARIF holds as a note and the workflow
// commands show as a plain line.
static bool IsSummaryLine(const ModelRecord &m)
{
	return !m.Unnumbered && m.Column == 1;
}

// ---- Whole texts: what the code page makes of a text in one go, with room
// for all of it, against what each form shows.

// The model's own converters, one per code page, opened at start.
static iconv_t WholeConverters[std::size(Encodings)];

// The text converted to UTF-8 in one iconv call; false when some bytes do
// not convert (the forms show those as \xHH, so no exact text is expected).
static bool ConvertedInOneGo(const char *encoding, std::string_view raw, std::string &utf8)
{
	iconv_t cd = reinterpret_cast<iconv_t>(-1);
	for (size_t k = 0; k < std::size(Encodings); ++k)
		if (std::strcmp(Encodings[k], encoding) == 0)
			cd = WholeConverters[k];
	if (cd == reinterpret_cast<iconv_t>(-1))
		Fail("no converter for the model", encoding);
	iconv(cd, nullptr, nullptr, nullptr, nullptr);
	utf8.assign(raw.size() * 16 + 16, '\0');
	char *in = const_cast<char *>(raw.data());
	size_t inLeft = raw.size();
	char *out = utf8.data();
	size_t outLeft = utf8.size();
	bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) &&
	          iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1);
	utf8.resize(utf8.size() - outLeft);
	// The C library's UTF-8 takes sequences past U+10FFFF as well, which are
	// no text: the decoder escapes them.
	unsigned codePoint;
	for (size_t i = 0; ok && i < utf8.size();) {
		size_t length =
		    static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : Utf8SequenceAt(utf8, i, codePoint);
		ok = length > 0;
		i += length;
	}
	return ok;
}

// True for UTF-8 that a line shows as it is: no control character (C0, DEL,
// C1), no backslash and, for the workflow commands, no '%'.
static bool ShowsAsItIs(const std::string &utf8)
{
	for (size_t i = 0; i < utf8.size(); ++i) {
		unsigned char b = static_cast<unsigned char>(utf8[i]);
		unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
		if (b < 0x20 || b == 0x7F || b == '\\' || b == '%' || (b == 0xC2 && next < 0xA0))
			return false;
	}
	return true;
}

// A form showed shownText for raw: it must be the whole text, when the code
// page converts all of raw.
static void CheckWhole(const Shown &shown, std::string_view raw, const std::string &shownText)
{
	std::string whole;
	if (ConvertedInOneGo(shown.Encoding, raw, whole) && shownText != whole)
		Fail("a text is not shown whole", shownText.substr(0, 200) + " / " + whole.substr(0, 200));
}

// Whether this input's file names are looked up in the tree; a name found
// there is shown as the path of the tree's file, not as the stream has it.
static bool LookingUpInTree;

// A form that shows texts on a line: where the text and the file name show as
// they are, the line holds them whole.
static void CheckWholeOnLine(const Shown &shown, const ModelRecord &m, const std::string &line,
                             const char *beforeText)
{
	std::string file, text;
	if (m.Unnumbered) {
		// In the workflow commands a field that names no file (a banner) is
		// words before the message's.
		if (shown.How == Check::GithubLines && NamesNoFile(m.File))
			beforeText = " : ";
		if (!line.ends_with(beforeText + std::string(UnnumberedText)))
			Fail("an unnumbered message does not end with its words", line.substr(0, 200));
		return;
	}
	if (!ConvertedInOneGo(shown.Encoding, m.Text, text) || !ShowsAsItIs(text))
		return;
	if (!line.ends_with(beforeText + text))
		Fail("a line does not end with the whole text", line.substr(0, 200));
	if (shown.How == Check::Lines && !LookingUpInTree && ConvertedInOneGo(shown.Encoding, m.File, file) &&
	    ShowsAsItIs(file) && !line.starts_with(file + ":"))
		Fail("a line does not begin with the whole file name", line.substr(0, 200));
}

// The raw view of a text, between quotes, as the records form shows it.
static std::string RawView(std::string_view raw)
{
	static const char Hex[] = "0123456789ABCDEF";
	std::string out = "\"";
	for (unsigned char c : raw) {
		if (c == '"' || c == '\\')
			out += {'\\', static_cast<char>(c)};
		else if (c >= 0x20 && c < 0x7F)
			out += static_cast<char>(c);
		else
			out += {'\\', 'x', Hex[c >> 4], Hex[c & 15]};
	}
	return out + "\"";
}

static int LevelNumber(const std::string &name)
{
	for (Level level : {Level::Note, Level::Warning, Level::Error})
		if (name == LevelName(level))
			return static_cast<int>(level);
	Fail("unknown level", name);
}

static void CheckJsonLine(Shown &shown, const std::string &line)
{
	nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
	if (j.is_discarded() || !j.is_object())
		Fail("a JSON line does not parse", line);
	const ModelRecord &m = NthMessage(*shown.Expected, shown.Messages);
	if (!j["file"].is_string() || !j["text"].is_string() || !j["level"].is_string())
		Fail("a JSON line without file, text or level", line);
	if (j["line"] != m.Line || j["column"] != m.Column)
		Fail("a JSON line's position differs from its record's", line);
	if (!LookingUpInTree)
		CheckWhole(shown, m.File, j["file"]);
	if (m.Unnumbered && j["text"] != UnnumberedText)
		Fail("an unnumbered message's text is not its words", line);
	if (!m.Unnumbered)
		CheckWhole(shown, m.Text, j["text"]);
	int level = LevelNumber(j["level"].get<std::string>());
	if (level > shown.HighestLevel)
		shown.HighestLevel = level;
	++shown.Messages;
}

static const char GithubFailure[] = "::error title=asmfilter-decode::";

// "::error", "::warning" or "::notice" with the message's file and position,
// valid UTF-8 on one line, and a summary line a plain line that no command
// can be read from; after the messages, one command for a stream that did
// not end well.
static void CheckGithubLine(Shown &shown, const std::string &line)
{
	if (!IsShowableUtf8(line))
		Fail("a workflow command is not UTF-8 or holds a control character", line);
	if (shown.EndLength != 0)
		Fail("a workflow command after the one for the stream's end", line);
	if (line.starts_with(GithubFailure)) {
		shown.EndLength = line.size() + 1;
		return;
	}
	const ModelRecord &m = NthMessage(*shown.Expected, shown.Messages);
	if (IsSummaryLine(m)) {
		if (line.starts_with("::") || line.starts_with(' '))
			Fail("a summary line that could be read as a workflow command", line);
		CheckWholeOnLine(shown, m, line, ": ");
		++shown.Messages;
		return;
	}
	bool command = false;
	for (std::string_view name : {"::error", "::warning", "::notice"}) {
		std::string_view rest = std::string_view(line).substr(name.size());
		if (line.starts_with(name))
			command = rest.starts_with(' ') || rest.starts_with("::");
	}
	if (!command)
		Fail("a line that is no workflow command", line);
	CheckWholeOnLine(shown, m, line, "::");
	++shown.Messages;
}

// "OFFSET signature", "OFFSET file ...", "OFFSET message ...", "OFFSET end",
// in the model's order, printable ASCII only.
static void CheckRecordLine(Shown &shown, const std::string &line)
{
	for (char c : line)
		if (c < 0x20 || c > 0x7E)
			Fail("the records form shows a byte that is not printable ASCII", line);
	const Model &model = *shown.Expected;
	size_t n = shown.Lines;
	bool isEnd = n == model.Records.size();
	if (n > model.Records.size() || (isEnd && model.End != StreamEndKind::Complete))
		Fail("the records form shows more records than the stream holds", line);
	long long offset = isEnd ? model.Offset : model.Records[n].Offset;
	static const char *const Words[] = {" signature", " file \"", " message line "};
	std::string expected = std::to_string(offset);
	expected += isEnd ? " end" : Words[static_cast<int>(model.Records[n].Kind)];
	if (line.compare(0, expected.size(), expected) != 0 || (isEnd && line.size() != expected.size()))
		Fail("a record is shown at another offset or as another kind", line + " / " + expected);
	if (!isEnd && model.Records[n].Kind != RecordKind::Signature) {
		const ModelRecord &r = model.Records[n];
		if (!line.ends_with(RawView(r.Kind == RecordKind::File ? r.File : r.Text)))
			Fail("a record's text is not shown whole", line.substr(0, 200));
	}
	if (!isEnd && model.Records[n].Kind == RecordKind::Message)
		++shown.Messages;
}

static void CheckLine(Shown &shown, const std::string &line)
{
	switch (shown.How) {
	case Check::Lines:
		if (!IsShowableUtf8(line))
			Fail("a line is not UTF-8 or holds a control character", line);
		CheckWholeOnLine(shown, NthMessage(*shown.Expected, shown.Messages), line, ": ");
		++shown.Messages;
		break;
	case Check::JsonLines:
		CheckJsonLine(shown, line);
		break;
	case Check::Records:
		CheckRecordLine(shown, line);
		break;
	case Check::GithubLines:
		CheckGithubLine(shown, line);
		break;
	case Check::Sarif:
		break;
	}
	++shown.Lines;
}

// Where the decoder's output goes: hashed, kept while short, and checked
// line by line. Not counted as the decoder's allocations.
static void Sink(const char *bytes, size_t n)
{
	bool counting = CountAllocations;
	CountAllocations = false;
	Shown &shown = *Seeing;
	for (size_t k = 0; k < n; ++k)
		shown.Hash = (shown.Hash ^ static_cast<unsigned char>(bytes[k])) * 1099511628211u;
	shown.Length += n;
	if (shown.Kept.size() + n <= KeptLimit)
		shown.Kept.append(bytes, n);
	if (shown.How == Check::Sarif) {
		shown.Document.append(bytes, n);
	} else {
		std::string_view rest(bytes, n);
		for (size_t end; (end = rest.find('\n')) != std::string_view::npos;
		     rest.remove_prefix(end + 1)) {
			shown.Partial.append(rest.substr(0, end));
			CheckLine(shown, shown.Partial);
			shown.Partial.clear();
		}
		shown.Partial.append(rest);
	}
	CountAllocations = counting;
}

// ---- Running the decoder as its main does, on memory or on a pipe fed in pieces.

static StreamReader Reader;

// The pipe's feeding: what is left of the input, the sizes of the pieces,
// and a read made to fail when FailAtPiece is reached (0: none).
static const unsigned char *FeedNext;
static size_t FeedLeft;
static int FeedWrite = -1;
static int FeedRead = -1;
static std::uint32_t FeedRandom;
static std::uint32_t FeedMaxPiece;
static constexpr size_t PipeRoom = 65536; // what an empty pipe takes without blocking
static size_t FeedMinPiece;               // a long input goes in no more than about 256 pieces
static unsigned FeedPieces;
static unsigned FailAtPiece;
static int Directory = -1;

// Before each read of the pipe: what was shown goes out (as the decoder
// does), then the next piece goes in; after the last one the pipe is closed.
// A directory in the pipe's place makes the read fail.
static void FeedPiece()
{
	bool counting = CountAllocations;
	CountAllocations = false;
	FlushDecoded();
	CountAllocations = counting;
	if (++FeedPieces == FailAtPiece) {
		dup2(Directory, FeedRead);
		return;
	}
	if (FeedLeft == 0) {
		if (FeedWrite >= 0)
			close(FeedWrite);
		FeedWrite = -1;
		return;
	}
	FeedRandom ^= FeedRandom << 13;
	FeedRandom ^= FeedRandom >> 17;
	FeedRandom ^= FeedRandom << 5;
	size_t piece = FeedRandom % FeedMaxPiece + FeedMinPiece;
	if (piece > FeedLeft)
		piece = FeedLeft;
	if (piece > PipeRoom)
		piece = PipeRoom;
	if (write(FeedWrite, FeedNext, piece) != static_cast<ssize_t>(piece))
		Fail("cannot feed the pipe");
	FeedNext += piece;
	FeedLeft -= piece;
}

// The decoder's loop and its exit status, as its main has them.
static int Decode(const DecoderOptions &options, const Model &model)
{
	static Decoding decoding;
	BeginDecoding(decoding, options.Form, options.NoSummary);
	size_t n = 0;
	StreamRecord record;
	while (ReadRecord(Reader, record)) {
		if (n >= model.Records.size())
			Fail("the reader gives more records than the stream holds");
		const ModelRecord &m = model.Records[n++];
		if (record.Kind != m.Kind || record.Offset != m.Offset || record.File != m.File ||
		    record.Line != m.Line || record.Column != m.Column || record.Text != m.Text)
			Fail("the reader gives another record than the stream holds",
			     std::to_string(m.Offset));
		DecodeRecord(decoding, record);
	}
	if (Reader.End.Kind != StreamEndKind::Unreadable && n != model.Records.size())
		Fail("the reader gives fewer records than the stream holds");
	EndDecoding(decoding, Reader.End);
	FlushDecoded();
	bool levelSeen = options.FailOn && decoding.AnyMessage && decoding.Highest >= options.FailLevel;
	switch (Reader.End.Kind) {
	case StreamEndKind::Complete:
		return levelSeen ? StatusLevelSeen : StatusComplete;
	case StreamEndKind::Broken:
		return StatusBroken;
	case StreamEndKind::FilterStopped:
		return StatusFilterStopped;
	case StreamEndKind::Unreadable:
		return StatusTrouble;
	}
	Fail("an end of no known kind");
}

static const char *OpenEncoding;

// The options of one run, through the decoder's own parsing; the code page
// is opened when it changes.
static DecoderOptions OptionsFor(const FormUnderTest &form, const char *encoding, const char *failOn)
{
	std::vector<std::string> args = {"asmfilter-decode", "--encoding", encoding};
	if (form.Option != nullptr)
		args.push_back(form.Option);
	if (failOn != nullptr)
		args.insert(args.end(), {"--fail-on", failOn});
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	static DecoderOptions options;
	options = DecoderOptions();
	if (ParseOptions(static_cast<int>(args.size()), argv.data(), options) != OptionsResult::Run)
		Fail("the options of a run do not parse", options.Problem);
	options.Encoding = encoding;
	if (OpenEncoding != encoding) {
		CloseCodePage();
		if (!OpenCodePage(encoding))
			Fail("cannot open the code page", encoding);
		OpenEncoding = encoding;
	}
	return options;
}

// One run of the decoder; the reader must already be open on its input.
static int RunDecoder(const DecoderOptions &options, const Model &model, Shown &shown)
{
	Seeing = &shown;
	Allocations = 0;
	CountAllocations = true;
	int status = Decode(options, model);
	CountAllocations = false;
	Seeing = nullptr;
	if (Allocations != 0)
		Fail("the decoder allocated while decoding", std::to_string(Allocations));
	if (!shown.Partial.empty())
		Fail("the output ends inside a line", shown.Partial);
	return status;
}

static Shown Fresh(Check how, const Model &model, const char *encoding)
{
	Shown shown{};
	shown.How = how;
	shown.Expected = &model;
	shown.Encoding = encoding;
	shown.HighestLevel = -1;
	shown.Hash = 14695981039346656037u;
	return shown;
}

// Whether a name from the stream is taken as a path in the tree: not from a
// root, not on a drive other than C:, not too long to look up.
static bool TakenAsTreePath(std::string_view raw)
{
	if (!LookingUpInTree || raw.empty() || raw.size() > 1024 || raw[0] == '\\' || raw[0] == '/')
		return false;
	bool drive = raw.size() >= 2 && raw[1] == ':' && std::isalpha(static_cast<unsigned char>(raw[0]));
	return !drive || (raw[0] | 0x20) == 'c';
}

// A location's URI: RFC 3986 bytes only (unreserved ones, '/', %HH), a
// relative reference from SRCROOT or a file: URI; a name in the tree has no
// "." or ".." left in its path, and a name of printable ASCII that is not
// looked up is itself once decoded, its separators as '/'.
static void CheckUri(const nlohmann::json &location, std::string_view raw)
{
	const nlohmann::json &artifact = location["physicalLocation"]["artifactLocation"];
	if (!artifact["uri"].is_string())
		Fail("a SARIF location without its URI");
	std::string uri = artifact["uri"];
	bool relative = artifact.contains("uriBaseId");
	if (relative &&
	    (artifact["uriBaseId"] != "SRCROOT" || uri.starts_with("file:") || uri.starts_with("/")))
		Fail("a relative reference that is not one from SRCROOT", uri);
	if (!relative && !uri.starts_with("file:///"))
		Fail("an absolute URI that is not a file: URI", uri);
	std::string_view path = relative ? std::string_view(uri) : std::string_view(uri).substr(7);
	std::string decoded;
	for (size_t i = 0; i < path.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(path[i]);
		if (c == '%' && i + 2 < path.size() &&
		    std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
		    std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
			decoded +=
			    static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16));
			i += 2;
		} else if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
			decoded += static_cast<char>(c);
		} else {
			Fail("a URI holds a byte it must percent-encode", uri);
		}
	}
	if (TakenAsTreePath(raw)) {
		for (size_t p = 0; p <= decoded.size();) {
			size_t end = decoded.find('/', p);
			std::string segment =
			    decoded.substr(p, end == std::string::npos ? std::string::npos : end - p);
			if ((segment == "." && decoded != ".") || segment == "..")
				Fail("a path in the tree keeps a . or .. segment", uri);
			if (end == std::string::npos)
				break;
			p = end + 1;
		}
		return;
	}
	bool printable = true;
	for (unsigned char c : raw)
		printable = printable && c >= 0x20 && c < 0x7F;
	if (LookingUpInTree || !printable)
		return;
	std::string expected(raw);
	for (size_t i = 0; i < expected.size(); ++i)
		if (expected[i] == '\\' && i > 0)
			expected[i] = '/';
	if (decoded != expected)
		Fail("a name that is not looked up is another name in its URI", uri + " / " + expected);
}

// The log parses, holds a result per message but the summary lines, which
// are the run's notes, each text whole and each URI a good one, and says
// whether the stream ended well.
static void CheckSarif(const Shown &shown, const Model &model)
{
	nlohmann::json log = nlohmann::json::parse(shown.Document, nullptr, false);
	if (log.is_discarded() || !log.is_object())
		Fail("the SARIF log is not one JSON document", shown.Kept);
	nlohmann::json &run = log["runs"][0];
	const nlohmann::json &base = run["originalUriBaseIds"]["SRCROOT"]["uri"];
	if (!base.is_string() || !base.get<std::string>().starts_with("file:///") ||
	    !base.get<std::string>().ends_with("/"))
		Fail("the SARIF log names no current folder as SRCROOT", shown.Kept.substr(0, 400));
	const nlohmann::json &results = run["results"];
	const nlohmann::json &notes = run["invocations"][0]["toolExecutionNotifications"];
	size_t result = 0, note = 0;
	for (const ModelRecord &m : model.Shown) {
		bool summary = IsSummaryLine(m);
		if ((summary ? note >= notes.size() : result >= results.size()))
			Fail("the SARIF log holds fewer results or notes than messages",
			     shown.Kept.substr(0, 400));
		const nlohmann::json &entry = summary ? notes[note++] : results[result++];
		if (!entry["message"]["text"].is_string())
			Fail("a SARIF result or note without its text");
		// A file field that names no file (a banner) is no location: it is
		// given as words before the message's.
		bool noFile = m.Unnumbered && NamesNoFile(m.File);
		if (m.Unnumbered) {
			std::string text = entry["message"]["text"];
			bool said = noFile ? text.ends_with(" : " + std::string(UnnumberedText)) &&
			                         !entry.contains("locations")
			                   : text == UnnumberedText;
			if (!said || entry["ruleId"] != "unnumbered")
				Fail("an unnumbered message is not said as such in SARIF", text);
		}
		if (!m.Unnumbered)
			CheckWhole(shown, m.Text, entry["message"]["text"]);
		if (summary && entry["level"] != "note")
			Fail("a summary line's note is not at the level note");
		if (!m.File.empty() && !noFile)
			CheckUri(entry["locations"][0], m.File);
	}
	if (!results.is_array() || results.size() != result)
		Fail("the SARIF log holds another number of results than messages",
		     shown.Kept.substr(0, 400));
	bool complete = model.End == StreamEndKind::Complete;
	if (notes.size() != note + (complete ? 0 : 1))
		Fail("the SARIF log holds another number of notes than summary lines",
		     shown.Kept.substr(0, 400));
	if (run["invocations"][0]["executionSuccessful"] != complete)
		Fail("the SARIF log says the run succeeded when the stream did not end well, or the reverse");
}

// The checks that hold for every form on a stream read to its end.
static void CheckShown(const Shown &shown, const Model &model, int status)
{
	bool documented = status == StatusComplete || status == StatusBroken ||
	                  status == StatusFilterStopped || status == StatusLevelSeen;
	if (!documented)
		Fail("an exit status that is not documented", std::to_string(status));
	int expected = model.End == StreamEndKind::Complete        ? StatusComplete
	               : model.End == StreamEndKind::FilterStopped ? StatusFilterStopped
	                                                           : StatusBroken;
	if (status != expected && !(expected == StatusComplete && status == StatusLevelSeen))
		Fail("an exit status other than the stream's end gives", std::to_string(status));
	if (Reader.End.Kind != model.End)
		Fail("the stream's end is read as another kind", Reader.End.Message);
	if (model.End == StreamEndKind::Broken && Reader.End.Offset != model.Offset)
		Fail("a broken stream is said broken at another offset", Reader.End.Message);
	if (model.End == StreamEndKind::FilterStopped && model.Report != Reader.End.Report)
		Fail("the failure report is read as another", Reader.End.Report);
	if (shown.How == Check::GithubLines &&
	    (shown.EndLength != 0) != (model.End != StreamEndKind::Complete))
		Fail("a workflow command says the stream failed when it did not, or not when it did");
	size_t messages = shown.How == Check::Records ? model.Messages : model.Shown.size();
	if (shown.How == Check::Sarif)
		CheckSarif(shown, model);
	else if (shown.Messages != messages)
		Fail("as many messages shown as the stream gives, not", std::to_string(shown.Messages));
}

// ---- The round trip: the filter's own streams, read and written again.

// Reads a stream with the decoder's reader and writes its records back.
static std::string ReadBack(const std::string &stream)
{
	OpenStreamReaderOnMemory(Reader, reinterpret_cast<const unsigned char *>(stream.data()),
	                         stream.size(), "the filter's stream");
	std::string again;
	StreamRecord record;
	while (ReadRecord(Reader, record))
		EncodeRecord(again, record);
	if (Reader.End.Kind == StreamEndKind::Complete)
		EncodeEndMarker(again);
	return again;
}

static void CheckRoundTrip(const std::uint8_t *data, size_t size, std::uint32_t seed)
{
	MemoryRun run;
	run.Input = data;
	run.InputSize = size;
	MemoryResult whole = RunFilterInMemory(run);
	if (whole.ExitStatus != 0)
		Fail("the filter failed without a fault");
	if (ReadBack(whole.Output) != whole.Output || Reader.End.Kind != StreamEndKind::Complete)
		Fail("the filter's stream, read and written again, differs", Reader.End.Message);

	// A write fails: the stream is cut by the report, and what the reader
	// reads of it is what the filter wrote before.
	run.OutputIsDevice = (seed & 1) != 0;
	int writes = run.OutputIsDevice ? RunFilterInMemory(run).Writes : whole.Writes;
	run.FailWriteNumber = static_cast<int>(seed % static_cast<std::uint32_t>(writes)) + 1;
	run.FailWriteError = 28;
	MemoryResult failed = RunFilterInMemory(run);
	const std::string &cut = failed.Output;
	std::string again = ReadBack(cut);
	if (Reader.End.Kind != StreamEndKind::FilterStopped)
		Fail("a stream cut by the filter's report is not read as such", Reader.End.Message);
	if (cut.size() < ReportLength ||
	    cut.compare(cut.size() - ReportLength, ReportLength - 2, Reader.End.Report) != 0)
		Fail("the report is read as another", Reader.End.Report);
	if (again.size() > cut.size() - ReportLength || cut.compare(0, again.size(), again) != 0)
		Fail("the records of a cut stream, written again, differ from it");
}

// The tree names are looked up in: lower-case and mixed-case folders and
// files, an umlaut, and two names that differ only in case. Removed at exit.
static char TreeRoot[] = "/tmp/asmfilter-fuzz-tree-XXXXXX";
static const char *const TreeFolders[] = {"/inc", "/Src", "/Src/Sub"};
static const char *const TreeFiles[] = {"/main.asm",      "/io.inc",   "/inc/io.inc", "/Src/Sub/Neu.asm",
                                        "/\u00fcber.asm", "/Twin.asm", "/twin.asm"};
static NameFolders LookupFolders;

static void RemoveTree()
{
	for (const char *file : TreeFiles)
		unlink((std::string(TreeRoot) + file).c_str());
	for (size_t k = std::size(TreeFolders); k-- > 0;)
		rmdir((std::string(TreeRoot) + TreeFolders[k]).c_str());
	rmdir(TreeRoot);
}

static void MakeTree()
{
	if (mkdtemp(TreeRoot) == nullptr)
		Fail("cannot make the tree of names");
	std::atexit(RemoveTree);
	for (const char *folder : TreeFolders)
		if (mkdir((std::string(TreeRoot) + folder).c_str(), 0700) != 0)
			Fail("cannot make a folder of the tree", folder);
	for (const char *file : TreeFiles) {
		int fd = open((std::string(TreeRoot) + file).c_str(), O_WRONLY | O_CREAT, 0600);
		if (fd < 0)
			Fail("cannot make a file of the tree", file);
		close(fd);
	}
	LookupFolders.Dir = TreeRoot;
	LookupFolders.Drives['C' - 'A'] = TreeRoot;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	MakeTree();
	std::signal(SIGPIPE, SIG_IGN);
	PrepareOutput();
	SendOutputTo(Sink);
	__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
	for (size_t k = 0; k < std::size(Encodings); ++k)
		if ((WholeConverters[k] = iconv_open("UTF-8", Encodings[k])) == reinterpret_cast<iconv_t>(-1))
			Fail("cannot open a code page for the model", Encodings[k]);
	Directory = open("/", O_RDONLY | O_DIRECTORY);
	if (Directory < 0)
		Fail("cannot open a directory");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
	std::uint32_t seed = 2166136261u;
	for (size_t k = 0; k < size; ++k)
		seed = (seed ^ data[k]) * 16777619u;
	const char *encoding = Encodings[(seed >> 24) % std::size(Encodings)];
	static const char *const FailOn[] = {nullptr, "error", "warning"};
	const char *failOn = FailOn[(seed >> 9) % 3];

	Model model = ReadModel(data, size);
	// The code page is open before the lookup learns its letters.
	OptionsFor(Forms[0], encoding, failOn);
	LookingUpInTree = (seed >> 20) & 1;
	LookupFolders.LookUp = LookingUpInTree;
	NameFolderTrouble trouble;
	if (!StartNameLookup(LookupFolders, trouble))
		Fail("the tree's folders cannot be used", std::to_string(trouble.Error));
	std::vector<Shown> shown;
	int highestLevel = -1;
	for (const FormUnderTest &form : Forms) {
		DecoderOptions options = OptionsFor(form, encoding, failOn);
		OpenStreamReaderOnMemory(Reader, data, size, "standard input");
		shown.push_back(Fresh(form.How, model, encoding));
		int status = RunDecoder(options, model, shown.back());
		CheckShown(shown.back(), model, status);
		if (form.How == Check::JsonLines) {
			highestLevel = shown.back().HighestLevel;
			int least = failOn == nullptr ? 3 : static_cast<int>(options.FailLevel);
			bool seen = model.End == StreamEndKind::Complete && highestLevel >= least;
			if ((status == StatusLevelSeen) != seen)
				Fail("status 4 and the levels shown disagree", std::to_string(status));
		}
	}

	// The same stream from a pipe, in pieces of 1 byte, up to 7, up to 64 or
	// up to 64 KiB; now and then a read fails part way.
	size_t which = (seed >> 12) % std::size(Forms);
	DecoderOptions options = OptionsFor(Forms[which], encoding, failOn);
	int fds[2];
	if (pipe(fds) != 0)
		Fail("cannot make a pipe");
	FeedRead = fds[0];
	FeedWrite = fds[1];
	FeedNext = data;
	FeedLeft = size;
	FeedRandom = seed | 1;
	static const std::uint32_t MaxPieces[] = {1, 64, 65536, 7};
	FeedMaxPiece = MaxPieces[(seed >> 14) % 4];
	FeedMinPiece = size / 256 + 1;
	FeedPieces = 0;
	FailAtPiece = (seed >> 16) % 8 == 0 ? (seed >> 19) % 16 + 1 : 0;
	OpenStreamReader(Reader, FeedRead, "standard input", FeedPiece);
	Shown piecewise = Fresh(Forms[which].How, model, encoding);
	int status = RunDecoder(options, model, piecewise);
	close(FeedRead);
	if (FeedWrite >= 0)
		close(FeedWrite);
	FeedWrite = FeedRead = -1;
	const Shown &whole = shown[which];
	if (Reader.End.Kind == StreamEndKind::Unreadable) {
		if (status != StatusTrouble || FailAtPiece == 0)
			Fail("a failed read did not end with status 2", std::to_string(status));
		// Up to the command a failed stream adds, the output is the
		// beginning of the whole run's; a log is one document either way.
		size_t shownBefore = piecewise.Kept.size() - piecewise.EndLength;
		bool prefix = piecewise.Kept.size() == piecewise.Length &&
		              whole.Kept.compare(0, shownBefore, piecewise.Kept, 0, shownBefore) == 0;
		if (whole.Kept.size() == whole.Length && Forms[which].How != Check::Sarif && !prefix)
			Fail("before a failed read, the output differs from the whole run's");
	} else {
		CheckShown(piecewise, model, status);
		if (piecewise.Length != whole.Length || piecewise.Hash != whole.Hash)
			Fail("reading in pieces gave another output", piecewise.Kept);
	}

	CheckRoundTrip(data, size, seed);
	return 0;
}
