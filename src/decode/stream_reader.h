// SPDX-License-Identifier: MIT
// Reads the filter's binary stream and checks it record by record, from a
// file descriptor or from memory, in blocks and without allocating.
#pragma once

#include "shown/text_limit.h"

#include <cstddef>
#include <string_view>

// How far past the place where a stream breaks a rule the reader looks for
// the filter's failure report before it says the stream is broken. A stopped
// filter writes no more than that behind the place where its stream first
// breaks: the rest of the text it was copying when a write failed (at most
// 513 bytes), what its 128-byte buffer holds and its 33-byte report; the rest
// is a margin. So a stream that never ends is still said broken.
inline constexpr long long ReportLookAhead = 2048;

// The most bytes a program may read from an input to tell what it is before
// it hands them to a reader.
inline constexpr size_t InputFirstBytes = 65536;

enum class RecordKind { Signature, File, Message };

// One record. The views stay valid until the next ReadRecord.
struct StreamRecord {
	RecordKind Kind;
	long long Offset;      // where the record begins
	std::string_view File; // the file record's name; for a message, the last one read
	unsigned Line;         // message only
	unsigned Column;       // message only
	std::string_view Text; // message only
};

enum class StreamEndKind {
	Complete,      // the end marker and nothing after it
	Broken,        // a rule is broken at Offset
	FilterStopped, // the stream stops with the filter's failure report
	Unreadable,    // the input could not be opened, or a read of it failed
};

// How the stream ended, as one value for the output forms and main.
struct StreamEnd {
	StreamEndKind Kind;
	long long Offset;   // Complete: the end marker; Broken: the byte where the rule is broken
	char Expected[160]; // Broken: what the rules wanted there
	char Found[64];     // Broken: what was there
	char Report[32];    // FilterStopped: the report line without its CR LF
	int Error;          // Unreadable: the system error number of the failed open or read
	char Message[4608]; // the line said on standard error (without the program's name)
};

struct StreamReader {
	int Fd;                       // for HostRead; -1 when reading from memory
	const char *SourceName;       // "standard input" or the file's name, for messages
	void (*BeforeRead)();         // called before each read, or null
	const unsigned char *Block;   // the bytes at hand
	size_t Length;                // how many
	size_t Next;                  // the next one to take
	long long BlockOffset;        // stream offset of Block[0]
	unsigned char Tail[33];       // the last bytes of earlier blocks, for the failure report
	size_t TailLength;            //
	bool SignatureRead;           //
	bool Ended;                   // End is set; ReadRecord gives nothing more
	bool ReadFailed;              //
	bool InputEnded;              // a read gave no bytes: nothing more is read
	size_t FileLength;            //
	StreamEnd End;                //
	char FileName[MaxTextLength]; // the current file name
	char Text[MaxTextLength];     // a message text that spans two blocks
	unsigned char Storage[65536]; // the read block, for a descriptor
};

// Readies reader for the stream on fd; beforeRead may be null.
void OpenStreamReader(StreamReader &reader, int fd, const char *sourceName, void (*beforeRead)());
// Readies reader for the stream on fd whose first n bytes (at most
// InputFirstBytes) were already read from it, to tell a stream from other output: they are read
// again first, at offset 0, as if they had not been taken.
void OpenStreamReaderAfter(StreamReader &reader, int fd, const char *sourceName, void (*beforeRead)(),
                           const unsigned char *first, size_t n);
// Readies reader for an input that could not be opened (error is the errno):
// the stream ends at once as unreadable, said "cannot open 'NAME': ...".
void OpenStreamReaderUnopened(StreamReader &reader, const char *sourceName, int error);
// Readies reader for the stream in data[0..size), which must outlive it.
void OpenStreamReaderOnMemory(StreamReader &reader, const unsigned char *data, size_t size,
                              const char *sourceName);
// Reads and checks the next record: true with record filled, or false once
// the stream has ended, with reader.End saying how.
bool ReadRecord(StreamReader &reader, StreamRecord &record);
