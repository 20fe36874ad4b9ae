// SPDX-License-Identifier: MIT
// Streams the filter cut short with its failure report, as the decoder fuzz
// target found them: the filter writes out what it had buffered before the
// report, so the report may follow the signature's first bytes, or a gap
// where a piece whose write failed is missing.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Report28 = "Runtime error 028 at 0002:0004.\r\n";
static const std::string Stopped = "asmfilter-decode: the filter stopped: Runtime error 028 at 0002:0004.\n";

TEST(CutStream, ReportAfterAnyFault)
{
	const std::string first = Signature + Summary("A", "first");
	struct {
		const char *Name;
		std::string Stream;
		std::string Output;
	} cases[] = {
	    {"the report alone: the first write failed", Report28, ""},
	    {"the report inside the signature", "BI#PI" + Report28, ""},
	    {"the rest of a file name after a lost piece", first + "N.ASM" + Report28,
	     "A:1:1: note: first\n"},
	    {"records after a lost piece are not shown",
	     first + "gt" + std::string(1, '\0') + Summary("B", "second") + Report28, "A:1:1: note: first\n"},
	};
	for (const auto &c : cases) {
		for (int chunk : {0, 1}) {
			RunOptions options;
			options.Input = c.Stream;
			options.In = InputKind::SeqPacket;
			options.ChunkSize = chunk;
			RunResult r = RunProgram(Decoder, options);
			EXPECT_EQ(r.Output, c.Output) << c.Name;
			EXPECT_EQ(WithoutLostNames(r.Errors), Stopped) << c.Name;
			EXPECT_EQ(r.ExitStatus, 3) << c.Name;
		}
	}
}
