// SPDX-License-Identifier: MIT
// The explanation and the stream cannot drift apart: the whole filter runs in
// process with its real writer, and the listener at its seam in place of the
// empty one. The records the listener says each line gives, encoded here,
// must be exactly the bytes the writer wrote; every line read must get one
// verdict; and what is explained must not depend on the sizes of the reads.
#include "console/console_line.h"
#include "memory_system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string Records;   // the records the listener told, encoded as the stream holds them
static std::string Trace;     // every line and event told, for comparing runs
static int EndMarks;          // how often a 0x1A was told
static bool LineAfterEndMark; // a line was told after the 0x1A

[[noreturn]] static void Fail(const char *what)
{
	std::fprintf(stderr, "explain_fuzzer: %s\n", what);
	std::abort();
}

static void AppendNumber(std::string &out, long long value)
{
	out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

static void AppendBytes(std::string &out, const std::uint8_t *bytes, int n)
{
	AppendNumber(out, n);
	out.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}

// The stream's encoding of a text field: its bytes and a zero byte.
static void EncodeText(const std::uint8_t *bytes, int n)
{
	Records.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
	Records += '\0';
}

// The stream's encoding of a 16-bit number, low byte first.
static void EncodeNumber(std::uint16_t value)
{
	Records += static_cast<char>(value & 0xFF);
	Records += static_cast<char>(value >> 8);
}

void ShowLine(const ConsoleLine &line)
{
	if (EndMarks > 0)
		LineAfterEndMark = true;
	if (line.GivesMessage && !line.GivesFileRecord)
		Fail("a message told without its file record");
	if (line.GivesFileRecord) {
		Records += '\0';
		EncodeText(line.FileRecordName.Bytes, line.FileRecordName.Length);
	}
	if (line.GivesMessage) {
		Records += '\x01';
		EncodeNumber(line.MessageLine);
		EncodeNumber(line.MessageColumn);
		EncodeText(line.MessageText, line.MessageLength);
	}
	AppendNumber(Trace, line.Number);
	AppendNumber(Trace, static_cast<long long>(line.Verdict));
	AppendNumber(Trace, line.BytesCut);
	AppendNumber(Trace, line.LineFeeds);
	AppendBytes(Trace, line.Read.Bytes, line.Read.Length);
	AppendBytes(Trace, line.Name.Bytes, line.Name.Length);
	AppendBytes(Trace, line.NumberText.Bytes, line.NumberText.Length);
}

void ShowInputEndMark(int)
{
	++EndMarks;
	Trace += "end";
}

void ShowSeamFault(const char *what)
{
	Fail(what);
}

// Runs the filter with the listener; gives what it wrote and leaves what the
// listener told in Records and Trace.
static MemoryResult RunExplained(const MemoryRun &run)
{
	Records.clear();
	Trace.clear();
	EndMarks = 0;
	LineAfterEndMark = false;
	ResetLineListener();
	MemoryResult result = RunFilterInMemory(run);
	if (result.ExitStatus != 0)
		Fail("a run without faults did not end with 0");
	if (LineAwaitsVerdict())
		Fail("the last line read got no verdict");
	if (EndMarks > 1 || LineAfterEndMark)
		Fail("the input went on after its 0x1A");
	return result;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
	static const std::string Signature("BI#PIP#OK\0", 10);
	MemoryRun run;
	run.Input = data;
	run.InputSize = size;
	MemoryResult whole = RunExplained(run);
	if (whole.Output != Signature + Records + "\x7f")
		Fail("the records told are not the stream written");
	bool hasEndMark = std::memchr(data, 0x1A, size) != nullptr;
	if ((EndMarks == 1) != hasEndMark)
		Fail("the 0x1A was told when there was none, or not told when there was one");
	const std::string trace = Trace;

	std::uint32_t seed = 2166136261u;
	for (size_t k = 0; k < size; ++k)
		seed = (seed ^ data[k]) * 16777619u;
	MemoryRun other = run;
	other.BlockSize = 1;
	RunExplained(other);
	if (Trace != trace)
		Fail("reads of 1 byte were explained otherwise");
	other.BlockSize = 0;
	other.Seed = seed | 1;
	RunExplained(other);
	if (Trace != trace)
		Fail("reads of random sizes were explained otherwise");
	return 0;
}
