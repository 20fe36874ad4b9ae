// SPDX-License-Identifier: MIT
// A log read directly and the stream the filter makes of it cannot drift
// apart: any bytes are read as a log through the console room, and, as the
// stream the plain reference filter writes for them, through the decoder's
// stream reader. Both must give the same messages in the same order, with
// the same file, line, column, text, level and kind; a message without a
// line stands, read from the log, where the stream's stands, with the words
// of its line: bytes of the input that follow the line's " : ". Two things
// the log has and its stream has not: a DOS program's run-time error, which
// the filter drops and the log gives as an error of the main file (skipped
// here, its record's bytes counted apart), and output in which no line is
// one the filter takes, which is no assembler's log and ends broken.
#include "decode/console_route.h"
#include "decode/messages.h"
#include "reference_filter.h"
#include "shown/dos_name.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

struct Seen {
	std::string File;
	unsigned Line;
	unsigned Column;
	std::string Text;
	Level Level;
	std::string Kind;
	bool Unnumbered;
	bool OwnWords;
};

[[noreturn]] static void Fail(const char *what)
{
	std::fprintf(stderr, "console_fuzzer: %s\n", what);
	std::abort();
}

static void Keep(const ShownMessage &m, void *context)
{
	static_cast<std::vector<Seen> *>(context)->push_back({std::string(m.File), m.Line, m.Column,
	                                                      std::string(m.Text), m.Level,
	                                                      std::string(m.Kind), m.Unnumbered, m.OwnWords});
}

// A record held back until its line's end shows what gave it.
struct Held {
	RecordKind Kind;
	long long Offset;
	std::string File;
	unsigned Line;
	unsigned Column;
	std::string Text;
};

struct LogSide {
	UnnumberedFiles Unnumbered;
	std::vector<Seen> Messages;
	long long Offset = 0; // where the next record must begin
	bool SignatureFirst = false;
	// A line without " : " that begins as a run-time error does: its records
	// are held until its end. Words among them make it one (a summary line
	// gives a message instead, and only a line with " : " gives words).
	bool MayBeRunTimeError = false;
	bool HeldWords = false;
	std::vector<Held> HeldRecords;
	long long RunTimeErrors = 0;
	long long RunTimeBytes = 0; // their file records' bytes, which the stream lacks
};

static void OnRecord(const StreamRecord &record, void *context)
{
	LogSide &side = *static_cast<LogSide *>(context);
	if (record.Kind == RecordKind::Signature) {
		if (side.Offset != 0 || record.Offset != 0)
			Fail("the signature is not the first record");
		side.SignatureFirst = true;
		side.Offset = 10;
	} else if (record.Offset != side.Offset) {
		Fail("a record's offset is not where the stream would hold it");
	}
	if (record.Kind == RecordKind::File)
		side.Offset += 2 + static_cast<long long>(record.File.size());
	if (record.Kind == RecordKind::Message)
		side.Offset += 6 + static_cast<long long>(record.Text.size());
	if (side.MayBeRunTimeError) {
		side.HeldRecords.push_back({record.Kind, record.Offset, std::string(record.File), record.Line,
		                            record.Column, std::string(record.Text)});
		return;
	}
	MessagesOfRecord(side.Unnumbered, record, Keep, &side.Messages);
}

static void OnWords(std::string_view words, void *context)
{
	LogSide &side = *static_cast<LogSide *>(context);
	if (side.MayBeRunTimeError) {
		side.HeldWords = true;
		return;
	}
	MessagesOfWords(side.Unnumbered, words, Keep, &side.Messages);
}

// The console line behind the records that follow, and an empty one after
// them.
static void OnLine(std::string_view line, void *context)
{
	LogSide &side = *static_cast<LogSide *>(context);
	if (!line.empty()) {
		side.MayBeRunTimeError =
		    line.find(" : ") == std::string_view::npos && line.substr(0, 14) == "Runtime error ";
		return;
	}
	if (!side.MayBeRunTimeError)
		return;
	side.MayBeRunTimeError = false;
	if (side.HeldWords) {
		// The run-time error: its main file's record, then its words.
		if (side.HeldRecords.size() != 1 || side.HeldRecords[0].Kind != RecordKind::File)
			Fail("a run-time error gives other records than its file's");
		side.RunTimeBytes += 2 + static_cast<long long>(side.HeldRecords[0].File.size());
		++side.RunTimeErrors;
	} else {
		for (const Held &held : side.HeldRecords) {
			StreamRecord record{held.Kind, held.Offset, held.File,
			                    held.Line, held.Column, held.Text};
			MessagesOfRecord(side.Unnumbered, record, Keep, &side.Messages);
		}
	}
	side.HeldWords = false;
	side.HeldRecords.clear();
}

// The bytes of the input up to its first 0x1A, as the writer sends a text:
// a zero byte as a space.
static std::string AsSent(const std::uint8_t *data, size_t size)
{
	std::string out;
	for (size_t k = 0; k < size && data[k] != 0x1A; ++k)
		out += data[k] == 0 ? ' ' : static_cast<char>(data[k]);
	return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
	// The stream's side.
	static StreamReader reader;
	std::string stream = ReferenceStream(data, size);
	OpenStreamReaderOnMemory(reader, reinterpret_cast<const unsigned char *>(stream.data()),
	                         stream.size(), "stream");
	std::vector<Seen> expected;
	UnnumberedFiles unnumbered;
	StartUnnumbered(unnumbered);
	StreamRecord record;
	while (ReadRecord(reader, record))
		MessagesOfRecord(unnumbered, record, Keep, &expected);
	if (reader.End.Kind != StreamEndKind::Complete)
		Fail("the reference stream does not end well");
	MessagesAtEnd(unnumbered, reader.End, Keep, &expected);

	// The log's side, read from a descriptor after a first piece of it.
	int fd = memfd_create("log", 0);
	if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0)
		Fail("no memory file");
	static unsigned char first[InputFirstBytes];
	size_t firstLength = size == 0 ? 0 : data[0] % 16;
	if (firstLength > size)
		firstLength = size;
	if (firstLength > 0 && read(fd, first, firstLength) != static_cast<ssize_t>(firstLength))
		Fail("cannot read the first bytes");
	static LogSide side;
	side = LogSide();
	StartUnnumbered(side.Unnumbered);
	StreamEnd end;
	ConsoleEnd console =
	    ReadLog(fd, first, firstLength, "log", {OnRecord, OnWords, nullptr, &side, OnLine}, end);
	close(fd);
	if (!side.SignatureFirst)
		Fail("no signature");
	if (end.Kind == StreamEndKind::Broken) {
		// No assembler's log: nothing the filter takes, nothing in its stream.
		if (end.Offset != 0 || console.LinesTaken != 0 || side.RunTimeErrors != 0 ||
		    console.BytesRead == 0 || !expected.empty() ||
		    stream.size() != sizeof StreamSignature + 1)
			Fail("a log is taken for output that is not the assembler's");
		return 0;
	}
	if (end.Kind != StreamEndKind::Complete || console.Fault != nullptr)
		Fail("the log's reading did not end well");
	if (console.BytesRead > 0 && console.LinesTaken == 0 && side.RunTimeErrors == 0)
		Fail("output that is not the assembler's is taken for a log");
	if (end.Offset - side.RunTimeBytes != static_cast<long long>(stream.size()) - 1)
		Fail("the end marker's offset is not the stream's");

	if (side.Messages.size() != expected.size())
		Fail("the log gives another number of messages than its stream");
	const std::string input = AsSent(data, size);
	for (size_t k = 0; k < expected.size(); ++k) {
		const Seen &want = expected[k];
		const Seen &got = side.Messages[k];
		if (got.File != want.File || got.Line != want.Line || got.Column != want.Column ||
		    got.Unnumbered != want.Unnumbered)
			Fail("a message's place differs from its stream's");
		if (!want.Unnumbered) {
			if (got.Text != want.Text || got.Level != want.Level || got.Kind != want.Kind ||
			    got.OwnWords)
				Fail("a message differs from its stream's");
			continue;
		}
		// A file field that is no DOS file name makes the line a note (a
		// banner), read from the log as from the stream.
		Level level = NamesNoFile(got.File) ? Level::Note : LevelOf(256, got.Text);
		if (got.OwnWords || got.Level != level || got.Kind != KindOf(256, got.Text))
			Fail("an unnumbered message's level or kind is not its words'");
		if (want.Level != (NamesNoFile(want.File) ? Level::Note : Level::Error))
			Fail("an unnumbered message of the stream's has the wrong level");
		if (got.Text.size() > 255 || input.find(" : " + got.Text) == std::string::npos)
			Fail("an unnumbered message's words are not its line's");
	}
	return 0;
}
