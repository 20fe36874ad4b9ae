// SPDX-License-Identifier: MIT
// The whole filter on arbitrary input, in process. Every run must give a
// well-formed stream, the very bytes of the plain reference filter, and the
// same bytes whatever the sizes of the reads and whether the output is a
// device. A write that fails must end the run with its code and the report
// behind the bytes written before it.
#include "memory_system.h"
#include "reference_filter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void Fail(const char *what, const std::string &output)
{
	std::fprintf(stderr, "filter_fuzzer: %s (output of %zu bytes)\n", what, output.size());
	std::abort();
}

// Signature, then file records (00 text 00) and message records (01, four
// bytes, text 00), then the end marker and nothing after it. No text holds a
// zero byte, so every field ends where the stream says.
static void CheckWellFormed(const std::string &s)
{
	static const char Signature[] = "BI#PIP#OK";
	if (s.size() < 11 || std::memcmp(s.data(), Signature, 10) != 0)
		Fail("no signature", s);
	size_t i = 10;
	bool fileBefore = false;
	for (;;) {
		if (i >= s.size())
			Fail("no end marker", s);
		unsigned char kind = static_cast<unsigned char>(s[i++]);
		if (kind == 0x7F)
			break;
		if (kind == 0x01) {
			if (!fileBefore)
				Fail("message record without its file record", s);
			i += 4;
		} else if (kind != 0x00) {
			Fail("unknown record kind", s);
		}
		size_t end = s.find('\0', i);
		if (end == std::string::npos)
			Fail("unterminated text", s);
		size_t length = end - i;
		if ((kind == 0x00 && length > 255) || (kind == 0x01 && length > 513))
			Fail("text field too long", s);
		fileBefore = kind == 0x00;
		i = end + 1;
	}
	if (i != s.size())
		Fail("bytes after the end marker", s);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
	MemoryRun run;
	run.Input = data;
	run.InputSize = size;
	MemoryResult whole = RunFilterInMemory(run);
	if (whole.ExitStatus != 0)
		Fail("a run without faults did not end with 0", whole.Output);
	CheckWellFormed(whole.Output);
	if (whole.Output != ReferenceStream(data, size))
		Fail("the stream differs from the reference filter's", whole.Output);

	std::uint32_t seed = 2166136261u;
	for (size_t k = 0; k < size; ++k)
		seed = (seed ^ data[k]) * 16777619u;

	MemoryRun other = run;
	other.BlockSize = 1;
	if (RunFilterInMemory(other).Output != whole.Output)
		Fail("reads of 1 byte gave other bytes", whole.Output);
	other.BlockSize = 0;
	other.Seed = seed | 1;
	if (RunFilterInMemory(other).Output != whole.Output)
		Fail("reads of random sizes gave other bytes", whole.Output);
	other.BlockSize = 128;
	other.OutputIsDevice = true;
	MemoryResult device = RunFilterInMemory(other);
	if (device.Output != whole.Output || device.ExitStatus != 0)
		Fail("a device gave other bytes", whole.Output);

	// One write of the device run fails: the stream stops there, what was
	// written before stays, and the report follows it.
	other.FailWriteNumber = static_cast<int>(seed % static_cast<std::uint32_t>(device.Writes)) + 1;
	other.FailWriteError = 28;
	MemoryResult failed = RunFilterInMemory(other);
	if (failed.ExitStatus != 28)
		Fail("a failed write did not end the run with its code", failed.Output);
	static const char Report[] = "Runtime error 028 at 000";
	size_t reportAt = failed.Output.size() >= 33 ? failed.Output.size() - 33 : 0;
	if (failed.Output.size() < 33 || failed.Output.compare(reportAt, sizeof Report - 1, Report) != 0)
		Fail("a failed write left no report", failed.Output);
	size_t before = failed.BytesBeforeFailure;
	if (before > reportAt || whole.Output.compare(0, before, failed.Output, 0, before) != 0)
		Fail("the bytes before a failed write differ", failed.Output);
	return 0;
}
