// SPDX-License-Identifier: MIT
// A log's lines made into the records the filter would write for them.
#include "decode/console_route.h"

#include "host/host_message.h"
#include "host/host_system.h"

#include <cstdio>
#include <cstring>

// How a failure report begins. A filter whose first write fails has written
// none of its stream, only the report: such an input is the stream of a
// filter that stopped, not a log.
static constexpr std::string_view ReportStart = "Runtime error ";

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
		if (signature == Signature.size())
			return InputKind::Stream;
		if (signature < n) {
			size_t report = Agreeing(first + signature, n - signature, ReportStart);
			if (report == ReportStart.size())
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

// The reading under way: where the records go, and the stream's offset.
struct Route {
	const LogReading *Reading;
	long long Offset;
};

static std::string_view ViewOf(const std::uint8_t *bytes, int n)
{
	return std::string_view(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// A line's records, as the writer writes them: a file record (00, name,
// 00), then a message (01, line and column of two bytes each, text, 00).
static void GiveRecords(const ConsoleLine &line, void *context)
{
	Route &route = *static_cast<Route *>(context);
	const LogReading &reading = *route.Reading;
	if (!line.GivesFileRecord)
		return;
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

ConsoleEnd ReadLog(int fd, const unsigned char *first, size_t n, const char *sourceName,
                   const LogReading &reading, StreamEnd &end)
{
	Route route{&reading, sizeof StreamSignature};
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
	if (console.LinesTaken == 0) {
		std::snprintf(text, size,
		              "%s is neither a message stream nor an assembler's log: no line of it names "
		              "a file, a summary or a diagnostic (asmfilter-explain shows how each is read)",
		              what);
		return true;
	}
	return false;
}
