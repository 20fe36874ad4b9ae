// SPDX-License-Identifier: MIT
// A log's lines made into the records the filter would write for them.
#include "decode/console_route.h"

#include "host/host_message.h"
#include "host/host_system.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// How a failure report looks. A filter whose first write fails has written
// none of its stream, only the report: such an input is the stream of a
// filter that stopped, not a log. A DOS program dies with a line of the
// same form, but at a place of its own: a report is the filter's only at
// one of the filter's places (0001:0001-0002, 0002:0001-0006).
static constexpr std::string_view ReportPattern = "Runtime error DDD at SSSS:OOOO.\r\n";

// How many of the n bytes at bytes agree with the report's pattern.
static size_t AgreeingWithReport(const unsigned char *bytes, size_t n)
{
	size_t k = 0;
	for (; k < n && k < ReportPattern.size(); ++k) {
		char p = ReportPattern[k];
		unsigned char c = bytes[k];
		bool digit = c >= '0' && c <= '9';
		bool ok = p == 'D'   ? digit
		          : p == 'S' ? (k == 24 ? c == '1' || c == '2' : c == '0')
		          : p == 'O' ? (k == 29 ? c >= '1' && c <= (bytes[24] == '1' ? '2' : '6') : c == '0')
		                     : c == static_cast<unsigned char>(p);
		if (!ok)
			break;
	}
	return k;
}

// A stream is told by at least this many of its signature's first bytes:
// input that begins so and then breaks the signature is a broken stream. A
// log's first line may begin with the signature's first byte ('B'), but
// not with "BI#".
static constexpr size_t SignatureTold = 3;

// How many of the n bytes at bytes agree with the text's first bytes.
static size_t Agreeing(const unsigned char *bytes, size_t n, std::string_view text)
{
	size_t k = 0;
	while (k < n && k < text.size() && bytes[k] == static_cast<unsigned char>(text[k]))
		++k;
	return k;
}

InputKind TellInput(int fd, unsigned char (&first)[InputFirstBytes], size_t &n)
{
	static const std::string_view Signature(reinterpret_cast<const char *>(StreamSignature),
	                                        sizeof StreamSignature);
	n = 0;
	for (;;) {
		size_t signature = Agreeing(first, n, Signature);
		if (signature == Signature.size() || (signature >= SignatureTold && signature < n))
			return InputKind::Stream;
		if (signature < n) {
			size_t report = AgreeingWithReport(first + signature, n - signature);
			if (report == ReportPattern.size())
				return InputKind::Stream;
			if (report < n - signature)
				return InputKind::Log;
		}
		int error = 0;
		long got = HostRead(fd, first + n, sizeof first - n, error);
		if (got <= 0)
			return InputKind::Unclear;
		n += static_cast<size_t>(got);
	}
}

static std::string_view ViewOf(const std::uint8_t *bytes, int n)
{
	return std::string_view(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// The reading under way: where the records go, the stream's offset, the
// main file so far, and what tells the assembler's log from other output.
struct Route {
	const LogReading *Reading;
	long long Offset;
	BoundedText Main;        // the last main-file line's name
	long long RunTimeErrors; // a DOS program's run-time errors taken as messages
	bool FirstRead;          //
	BoundedText First;       // the first line, to name output that is not a log
};

// True for a DOS program's own last words, "Runtime error NNN at
// SSSS:OOOO." (the filter's rules drop the line: it has no " : ").
static bool IsRunTimeError(const BoundedText &line)
{
	static constexpr std::string_view Start = "Runtime error ";
	std::string_view text(reinterpret_cast<const char *>(line.Bytes), line.Length);
	if (text.substr(0, Start.size()) != Start)
		return false;
	size_t k = Start.size(), digits = 0;
	while (k < text.size() && digits < 3 && text[k] >= '0' && text[k] <= '9')
		++k, ++digits;
	auto hex = [&](size_t at) {
		for (size_t j = at; j < at + 4; ++j)
			if (j >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[j])))
				return false;
		return true;
	};
	if (digits == 0 || text.substr(k, 4) != " at " || !hex(k + 4) || text.substr(k + 8, 1) != ":" ||
	    !hex(k + 9))
		return false;
	std::string_view rest = text.substr(k + 13);
	return rest.empty() || rest == ".";
}

// A run-time error is an error of the main file, in the program's words: a
// file record and the words of a line without a line number.
static void GiveRunTimeError(Route &route, const ConsoleLine &line)
{
	const LogReading &reading = *route.Reading;
	StreamRecord record{};
	record.Kind = RecordKind::File;
	record.Offset = route.Offset;
	record.File = ViewOf(route.Main.Bytes, route.Main.Length);
	reading.Record(record, reading.Context);
	route.Offset += 2 + route.Main.Length;
	reading.Words(ViewOf(line.Read.Bytes, line.Read.Length), reading.Context);
	++route.RunTimeErrors;
}

// The records of a line the filter takes, as the writer writes them: a
// file record (00, name, 00), then a message (01, line and column of two
// bytes each, text, 00).
static void GiveLineRecords(Route &route, const ConsoleLine &line)
{
	const LogReading &reading = *route.Reading;
	StreamRecord record{};
	record.Kind = RecordKind::File;
	record.Offset = route.Offset;
	record.File = ViewOf(line.FileRecordName.Bytes, line.FileRecordName.Length);
	reading.Record(record, reading.Context);
	route.Offset += 2 + line.FileRecordName.Length;
	if (line.GivesMessage) {
		record.Kind = RecordKind::Message;
		record.Offset = route.Offset;
		record.Line = line.MessageLine;
		record.Column = line.MessageColumn;
		record.Text = ViewOf(line.MessageText, line.MessageLength);
		reading.Record(record, reading.Context);
		route.Offset += 6 + line.MessageLength;
	} else if (line.Verdict == LineVerdict::NumberRejected) {
		reading.Words(ViewOf(line.Words.Bytes, line.Words.Length), reading.Context);
	}
}

// A line's records, with the line itself told before and after them.
static void GiveRecords(const ConsoleLine &line, void *context)
{
	Route &route = *static_cast<Route *>(context);
	const LogReading &reading = *route.Reading;
	if (!route.FirstRead) {
		route.FirstRead = true;
		route.First = line.Read;
	}
	if (line.Verdict == LineVerdict::MainFile)
		route.Main = line.Name;
	bool runTimeError = !line.GivesFileRecord && IsRunTimeError(line.Read);
	if (!line.GivesFileRecord && !runTimeError)
		return;
	if (reading.Line != nullptr)
		reading.Line(ViewOf(line.Read.Bytes, line.Read.Length), reading.Context);
	if (runTimeError)
		GiveRunTimeError(route, line);
	else
		GiveLineRecords(route, line);
	if (reading.Line != nullptr)
		reading.Line(std::string_view(), reading.Context);
}

// Output in which no line is one the filter's rules take is not the
// assembler's log (DOS's "Bad command or file name", another program's
// output): it fails as empty input does, naming its first line.
static void NotTheAssemblers(StreamEnd &end, const char *sourceName, const BoundedText &first)
{
	end.Kind = StreamEndKind::Broken;
	end.Offset = 0;
	std::snprintf(end.Expected, sizeof end.Expected,
	              "the signature \"BI#PIP#OK\" and 00, or an assembler's log");
	std::snprintf(end.Found, sizeof end.Found, "a line no rule takes");
	char line[4 * TextCapacity + 1];
	size_t n = 0;
	for (int k = 0; k < first.Length && n + 5 < sizeof line; ++k) {
		unsigned char c = first.Bytes[k];
		if (c >= 0x20 && c < 0x7F && c != '\\')
			line[n++] = static_cast<char>(c);
		else
			n += static_cast<size_t>(std::snprintf(line + n, sizeof line - n, "\\x%02X", c));
	}
	line[n] = 0;
	std::snprintf(end.Message, sizeof end.Message,
	              "%s is not the assembler's log: no line of it names a file, a summary or a "
	              "diagnostic (asmfilter-explain shows how each is read); its first line: \"%s\"",
	              Said(sourceName).Text, line);
}

ConsoleEnd ReadLog(int fd, const unsigned char *first, size_t n, const char *sourceName,
                   const LogReading &reading, StreamEnd &end)
{
	static Route route;
	route = Route{};
	route.Reading = &reading;
	route.Offset = sizeof StreamSignature;
	StreamRecord signature{};
	signature.Kind = RecordKind::Signature;
	reading.Record(signature, reading.Context);
	ConsoleEnd console = ReadConsoleLog(fd, first, n, GiveRecords, reading.BeforeWait, &route);
	end = StreamEnd{};
	end.Offset = route.Offset;
	if (console.ReadError != 0) {
		end.Kind = StreamEndKind::Unreadable;
		end.Error = console.ReadError;
		std::snprintf(end.Message, sizeof end.Message, "cannot read %s: %s", Said(sourceName).Text,
		              HostErrorText(console.ReadError));
	} else if (console.Fault != nullptr) {
		end.Kind = StreamEndKind::Unreadable;
		std::snprintf(end.Message, sizeof end.Message, "internal fault reading %s: %s",
		              Said(sourceName).Text, console.Fault);
	} else if (console.BytesRead > 0 && console.LinesTaken == 0 && route.RunTimeErrors == 0) {
		NotTheAssemblers(end, sourceName, route.First);
	} else {
		end.Kind = StreamEndKind::Complete;
	}
	return console;
}

bool LogWarning(const ConsoleEnd &console, const char *what, char *text, size_t size)
{
	if (console.LineFeedLine != 0) {
		std::snprintf(text, size,
		              "%s: line %lld holds an LF, but only a CR (or CR LF) ends a line of the "
		              "assembler's log: lines that end with LF alone are read as one",
		              what, console.LineFeedLine);
		return true;
	}
	if (console.BytesRead == 0) {
		std::snprintf(text, size, "%s is empty: no message stream and no assembler's log", what);
		return true;
	}
	return false;
}
