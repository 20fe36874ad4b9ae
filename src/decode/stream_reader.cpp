// SPDX-License-Identifier: MIT
// Reading and checking the stream. Texts are found with memchr in the block
// at hand and copied in runs; a record's bytes may span any number of reads.
#include "decode/stream_reader.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "stream/record_writer.h"

#include <cstdio>
#include <cstring>

// "Runtime error NNN at SSSS:OOOO." and CR LF: what the filter leaves when it stops.
static constexpr size_t ReportLength = 33;
static const char ReportPattern[] = "Runtime error ddd at hhhh:hhhh.\r\n";

static void Reset(StreamReader &reader, const char *sourceName)
{
	reader.SourceName = sourceName;
	reader.BeforeRead = nullptr;
	reader.Length = 0;
	reader.Next = 0;
	reader.BlockOffset = 0;
	reader.TailLength = 0;
	reader.SignatureRead = false;
	reader.Ended = false;
	reader.ReadFailed = false;
	reader.InputEnded = false;
	reader.FileLength = 0;
	reader.End.Kind = StreamEndKind::Complete;
	reader.End.Offset = 0;
	reader.End.Expected[0] = reader.End.Found[0] = reader.End.Report[0] = reader.End.Message[0] = 0;
	reader.End.Error = 0;
}

// Reads from a descriptor into the reader's own block.
void OpenStreamReader(StreamReader &reader, int fd, const char *sourceName, void (*beforeRead)())
{
	Reset(reader, sourceName);
	reader.Fd = fd;
	reader.BeforeRead = beforeRead;
	reader.Block = reader.Storage;
}

// The bytes already taken are the first block; reading goes on from fd.
void OpenStreamReaderAfter(StreamReader &reader, int fd, const char *sourceName, void (*beforeRead)(),
                           const unsigned char *first, size_t n)
{
	OpenStreamReader(reader, fd, sourceName, beforeRead);
	n = n < sizeof reader.Storage ? n : sizeof reader.Storage;
	std::memcpy(reader.Storage, first, n);
	reader.Length = n;
}

// Nothing to read: the end is set at once, and ReadRecord gives nothing.
void OpenStreamReaderUnopened(StreamReader &reader, const char *sourceName, int error)
{
	Reset(reader, sourceName);
	reader.Fd = -1;
	reader.Block = reader.Storage;
	reader.ReadFailed = true;
	reader.Ended = true;
	reader.End.Kind = StreamEndKind::Unreadable;
	reader.End.Error = error;
	std::snprintf(reader.End.Message, sizeof reader.End.Message, "cannot open '%s': %s",
	              Said(sourceName).Text, HostErrorText(error));
}

// Reads a buffer in memory as one block, for tests and fuzzing.
void OpenStreamReaderOnMemory(StreamReader &reader, const unsigned char *data, size_t size,
                              const char *sourceName)
{
	Reset(reader, sourceName);
	reader.Fd = -1;
	reader.Block = data;
	reader.Length = size;
}

static long long OffsetOf(const StreamReader &reader)
{
	return reader.BlockOffset + static_cast<long long>(reader.Next);
}

// Keeps the last ReportLength bytes of tail followed by bytes.
static void KeepTail(unsigned char *tail, size_t &tailLength, const unsigned char *bytes, size_t n)
{
	if (n >= ReportLength) {
		std::memcpy(tail, bytes + n - ReportLength, ReportLength);
		tailLength = ReportLength;
		return;
	}
	size_t keep = tailLength < ReportLength - n ? tailLength : ReportLength - n;
	std::memmove(tail, tail + tailLength - keep, keep);
	std::memcpy(tail + keep, bytes, n);
	tailLength = keep + n;
}

// Reads the next block. False at the end of the input, and on a failed read,
// which sets the end at once.
static bool Refill(StreamReader &reader)
{
	if (reader.Fd < 0 || reader.ReadFailed || reader.InputEnded)
		return false;
	KeepTail(reader.Tail, reader.TailLength, reader.Block, reader.Length);
	reader.BlockOffset += static_cast<long long>(reader.Length);
	reader.Length = reader.Next = 0;
	if (reader.BeforeRead != nullptr)
		reader.BeforeRead();
	int error = 0;
	long n = HostRead(reader.Fd, reader.Storage, sizeof reader.Storage, error);
	if (n < 0) {
		reader.ReadFailed = true;
		reader.Ended = true;
		reader.End.Kind = StreamEndKind::Unreadable;
		reader.End.Offset = reader.BlockOffset;
		reader.End.Error = error;
		std::snprintf(reader.End.Message, sizeof reader.End.Message, "cannot read %s: %s",
		              Said(reader.SourceName).Text, HostErrorText(error));
		return false;
	}
	reader.Length = static_cast<size_t>(n);
	reader.InputEnded = n == 0;
	return n > 0;
}

// Makes at least one byte available; false at the end of the input.
static inline bool Fill(StreamReader &reader)
{
	return reader.Next < reader.Length || Refill(reader);
}

// True when the bytes taken so far end with the filter's failure report;
// copies it, without CR LF, to report.
static bool EndsWithReport(const StreamReader &reader, char *report)
{
	unsigned char last[ReportLength];
	size_t lastLength = reader.TailLength;
	std::memcpy(last, reader.Tail, lastLength);
	KeepTail(last, lastLength, reader.Block, reader.Next);
	if (lastLength < ReportLength)
		return false;
	for (size_t k = 0; k < ReportLength; ++k) {
		char p = ReportPattern[k];
		unsigned char c = last[k];
		bool ok = p == 'd'   ? (c >= '0' && c <= '9')
		          : p == 'h' ? ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
		                     : c == static_cast<unsigned char>(p);
		if (!ok)
			return false;
	}
	std::memcpy(report, last, ReportLength - 2);
	report[ReportLength - 2] = 0;
	return true;
}

// Takes the rest of the input (only its last bytes are kept), but no more
// than reaches ReportLookAhead bytes past at. True when the input ended
// within that.
static bool LookAhead(StreamReader &reader, long long at)
{
	for (;;) {
		reader.Next = reader.Length;
		if (OffsetOf(reader) - at > ReportLookAhead)
			return false;
		if (!Fill(reader))
			return !reader.ReadFailed;
	}
}

// Ends the stream at a broken rule. The input is read on a little: when it
// ends soon after in the filter's failure report, that is what happened
// instead, wherever the rule broke before it. The filter writes out what it
// had buffered before its report, so a piece whose write failed leaves a gap
// there. Always false, for the callers to return.
static bool Broken(StreamReader &reader, long long at, const char *expected, const char *found)
{
	if (reader.ReadFailed)
		return false;
	StreamEnd &end = reader.End;
	reader.Ended = true;
	bool inputEnded = LookAhead(reader, at);
	if (reader.ReadFailed)
		return false;
	if (inputEnded && EndsWithReport(reader, end.Report)) {
		end.Kind = StreamEndKind::FilterStopped;
		end.Offset = OffsetOf(reader);
		std::snprintf(end.Message, sizeof end.Message, "the filter stopped: %s", end.Report);
		return false;
	}
	end.Kind = StreamEndKind::Broken;
	end.Offset = at;
	end.Report[0] = 0;
	std::snprintf(end.Expected, sizeof end.Expected, "%s", expected);
	std::snprintf(end.Found, sizeof end.Found, "%s", found);
	std::snprintf(end.Message, sizeof end.Message, "%s: byte %lld: expected %s, found %s",
	              Said(reader.SourceName).Text, at, expected, found);
	return false;
}

static const char EndOfStream[] = "the end of the stream";

static void HexByte(char *out, unsigned char b)
{
	static const char Digits[] = "0123456789ABCDEF";
	out[0] = Digits[b >> 4];
	out[1] = Digits[b & 15];
	out[2] = 0;
}

// Checks the signature byte by byte, so that a fault names its byte.
static bool ReadSignature(StreamReader &reader)
{
	for (size_t k = 0; k < sizeof StreamSignature; ++k) {
		long long at = OffsetOf(reader);
		const char *expected = "the signature \"BI#PIP#OK\" and 00";
		// Nothing at all is neither a stream nor a log.
		if (!Fill(reader) && at == 0)
			return Broken(reader, at, "the signature \"BI#PIP#OK\" and 00, or an assembler's log",
			              "nothing: the input is empty");
		if (reader.Next == reader.Length)
			return Broken(reader, at, expected, EndOfStream);
		unsigned char b = reader.Block[reader.Next++];
		if (b != StreamSignature[k]) {
			char found[3];
			HexByte(found, b);
			return Broken(reader, at, expected, found);
		}
	}
	return true;
}

// Reads a 16-bit number, low byte first.
static bool ReadNumber(StreamReader &reader, const char *what, unsigned &value)
{
	if (reader.Length - reader.Next >= 2) {
		value = reader.Block[reader.Next] | static_cast<unsigned>(reader.Block[reader.Next + 1]) << 8;
		reader.Next += 2;
		return true;
	}
	value = 0;
	for (int k = 0; k < 2; ++k) {
		long long at = OffsetOf(reader);
		if (!Fill(reader)) {
			char expected[64];
			std::snprintf(expected, sizeof expected, "the %s of a message record", what);
			return Broken(reader, at, expected, EndOfStream);
		}
		value |= static_cast<unsigned>(reader.Block[reader.Next++]) << (8 * k);
	}
	return true;
}

// Reads a text field up to its 00. A text that lies whole in the block is
// given as a view of it unless mustCopy; otherwise it is copied to copy in
// runs. A field longer than MaxTextLength breaks the stream where it began.
static bool ReadText(StreamReader &reader, const char *what, char *copy, bool mustCopy,
                     std::string_view &text, size_t &copiedLength)
{
	long long start = OffsetOf(reader);
	size_t length = 0;
	for (;;) {
		if (!Fill(reader)) {
			char expected[96];
			std::snprintf(expected, sizeof expected, "the 00 that ends the %s begun at byte %lld",
			              what, start);
			return Broken(reader, OffsetOf(reader), expected, EndOfStream);
		}
		const unsigned char *run = reader.Block + reader.Next;
		size_t available = reader.Length - reader.Next;
		const void *zero = std::memchr(run, 0, available);
		size_t runLength = zero != nullptr
		                       ? static_cast<size_t>(static_cast<const unsigned char *>(zero) - run)
		                       : available;
		if (length + runLength > MaxTextLength) {
			char expected[96];
			std::snprintf(expected, sizeof expected, "a %s of at most %zu bytes and its 00", what,
			              MaxTextLength);
			return Broken(reader, start, expected, "a longer one");
		}
		if (zero != nullptr && length == 0 && !mustCopy) {
			text = std::string_view(reinterpret_cast<const char *>(run), runLength);
			reader.Next += runLength + 1;
			return true;
		}
		std::memcpy(copy + length, run, runLength);
		length += runLength;
		reader.Next += runLength;
		if (zero != nullptr) {
			++reader.Next;
			text = std::string_view(copy, length);
			copiedLength = length;
			return true;
		}
	}
}

// After the end marker only the end of the input may come; counts what
// does, as far as the look-ahead of a broken rule goes.
static bool ReadAfterEndMarker(StreamReader &reader, long long endMarker)
{
	long long at = OffsetOf(reader);
	bool inputEnded = LookAhead(reader, at);
	if (reader.ReadFailed)
		return false;
	long long extra = OffsetOf(reader) - at;
	if (extra > 0) {
		char found[48];
		if (inputEnded)
			std::snprintf(found, sizeof found, "%lld more bytes", extra);
		else
			std::snprintf(found, sizeof found, "more than %lld more bytes", ReportLookAhead);
		return Broken(reader, at, "the end of the stream after the end marker", found);
	}
	reader.Ended = true;
	reader.End.Kind = StreamEndKind::Complete;
	reader.End.Offset = endMarker;
	return false;
}

// An unknown record kind breaks the stream (or begins the filter's failure
// report, which Broken looks for).
static bool UnknownKind(StreamReader &reader, long long at, unsigned char kind)
{
	char found[3];
	HexByte(found, kind);
	return Broken(reader, at, "a record kind (00, 01 or 7F)", found);
}

bool ReadRecord(StreamReader &reader, StreamRecord &record)
{
	if (reader.Ended)
		return false;
	if (!reader.SignatureRead) {
		if (!ReadSignature(reader))
			return false;
		reader.SignatureRead = true;
		record = {RecordKind::Signature, 0, {}, 0, 0, {}};
		return true;
	}
	long long at = OffsetOf(reader);
	if (!Fill(reader))
		return Broken(reader, at, "a record or the end marker 7F", EndOfStream);
	unsigned char kind = reader.Block[reader.Next++];
	std::string_view fileName(reader.FileName, reader.FileLength);
	if (kind == NewFileRecord) {
		if (!ReadText(reader, "file name", reader.FileName, true, fileName, reader.FileLength))
			return false;
		record = {RecordKind::File, at, fileName, 0, 0, {}};
		return true;
	}
	if (kind == MessageRecord) {
		unsigned line, column;
		std::string_view text;
		size_t copied;
		if (!ReadNumber(reader, "line number", line) || !ReadNumber(reader, "column", column) ||
		    !ReadText(reader, "message text", reader.Text, false, text, copied))
			return false;
		record = {RecordKind::Message, at, fileName, line, column, text};
		return true;
	}
	if (kind == EndRecord)
		return ReadAfterEndMarker(reader, at);
	return UnknownKind(reader, at, kind);
}
