// SPDX-License-Identifier: MIT
// Real failures of standard input and output, and the interrupt: exact bytes
// out and exact exit status.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

static const std::string Filter = ASMFILTER_PATH;

// A summary line of n bytes in a block of a file with no name.
static std::string SummaryInput(size_t n)
{
	return "Assemblierzeit" + std::string(n - 14, '.') + "\r\n";
}

// Input whose stream is far longer than one 128-byte piece.
static std::string LargeInput()
{
	std::string s;
	for (int i = 0; i < 8; ++i)
		s += SummaryInput(200);
	return s;
}

static std::string Report(int code, const char *site)
{
	char buf[64];
	snprintf(buf, sizeof buf, "Runtime error %03d at %s.\r\n", code, site);
	return buf;
}

struct FaultCase {
	const char *Name;
	InputKind In;
	OutputKind Out;
	std::string Input;
	long FileSizeLimit;
	int ExitStatus;
	bool CheckOutput;
	std::string Output;
};

TEST(Faults, RealFailuresOfInputAndOutput)
{
	const std::string large = LargeInput();
	RunOptions plain;
	plain.Input = large;
	const std::string fullStream = RunProgram(Filter, plain).Output;
	ASSERT_GT(fullStream.size(), 600u);

	const FaultCase cases[] = {
	    {"stdin is a directory", InputKind::Directory, OutputKind::File, "", -1, 21, true,
	     Signature + Report(21, "0001:0001")},
	    {"stdin is closed", InputKind::Closed, OutputKind::File, "", -1, 9, true,
	     Signature + Report(9, "0001:0001")},
	    {"stdout is /dev/full", InputKind::Pipe, OutputKind::DevFull, "x\r\n", -1, 28, false, ""},
	    {"stdout closed, stream fits the buffer", InputKind::Pipe, OutputKind::Closed, "x\r\n", -1, 9,
	     false, ""},
	    {"stdout closed, stream larger than the buffer", InputKind::Pipe, OutputKind::Closed, large, -1,
	     9, false, ""},
	    {"stdout a pipe nobody reads", InputKind::Pipe, OutputKind::ClosedPipe, large, -1, 32, false, ""},
	    {"file-size limit inside a piece", InputKind::Pipe, OutputKind::File, large, 200, 101, true,
	     fullStream.substr(0, 200)},
	    {"file-size limit at a piece boundary", InputKind::Pipe, OutputKind::File, large, 256, 27, true,
	     fullStream.substr(0, 256)},
	    {"file-size limit on the last write-out", InputKind::Pipe, OutputKind::File, large,
	     static_cast<long>(fullStream.size() / 128 * 128), 27, true,
	     fullStream.substr(0, fullStream.size() / 128 * 128)},
	};
	for (const FaultCase &c : cases) {
		RunOptions options;
		options.Input = c.Input;
		options.In = c.In;
		options.Out = c.Out;
		options.FileSizeLimit = c.FileSizeLimit;
		RunResult r = RunProgram(Filter, options);
		EXPECT_EQ(r.Signal, 0) << c.Name;
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name;
		if (c.CheckOutput) {
			EXPECT_EQ(Hex(r.Output), Hex(c.Output)) << c.Name;
		}
	}
}

// A failed write leaves the records written before it and is reported behind
// them. The pipe is non-blocking and nearly full: the 128-byte piece does not
// fit and fails with EAGAIN, while the one-byte writes of the report still do.
TEST(Faults, OutputFailureIsReportedBehindTheStream)
{
	int p[2];
	ASSERT_EQ(pipe(p), 0);
	ASSERT_EQ(fcntl(p[1], F_SETPIPE_SZ, 4096), 4096);
	const std::string filler(4096 - 50, 'f');
	ASSERT_EQ(write(p[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
	fcntl(p[1], F_SETFL, O_NONBLOCK);

	// 10 bytes of signature and a summary record of 118: the record's last
	// byte fills the first piece.
	RunOptions options;
	options.Input = SummaryInput(110);
	options.In = InputKind::File;
	options.Out = OutputKind::Given;
	options.OutputDescriptor = p[1];
	RunResult r = RunProgram(Filter, options);
	close(p[1]);
	std::string out = ReadAll(p[0]);
	close(p[0]);
	EXPECT_EQ(r.ExitStatus, EAGAIN);
	EXPECT_EQ(out, filler + Report(EAGAIN, "0002:0003"));
}

// A read that fails after some lines: the records of those lines go out
// first, then the report. Reading a terminal whose other side has gone away
// fails with EIO.
TEST(Faults, LaterReadFailureKeepsEarlierRecords)
{
	Terminal t = OpenRawTerminal();
	ASSERT_GE(t.Master, 0);
	RunOptions options;
	options.In = InputKind::Given;
	options.InputDescriptor = t.Slave;
	Child child = Spawn(Filter, options);
	close(t.Slave);
	std::string lines = SummaryInput(20);
	ASSERT_EQ(write(t.Master, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
	ASSERT_TRUE(WaitUntilReadingInput(child.Pid, 5000));
	usleep(50000);
	close(t.Master);
	RunResult r = Finish(child, options);
	EXPECT_EQ(r.ExitStatus, EIO);
	EXPECT_EQ(Hex(r.Output),
	          Hex(Signature + Summary("", std::string("Assemblierzeit") + std::string(6, '.')) +
	              Report(EIO, "0001:0001")));
}

// Ctrl-C while the filter waits for input: what was buffered goes out, with
// no end marker and no report, and the status is 255.
TEST(Interrupt, WhileWaitingForInput)
{
	RunOptions options;
	options.Input = SummaryInput(30);
	options.KeepInputOpen = true;
	Child child = Spawn(Filter, options);
	ASSERT_EQ(write(child.InputFd, options.Input.data(), options.Input.size()),
	          static_cast<ssize_t>(options.Input.size()));
	ASSERT_TRUE(WaitUntilReadingInput(child.Pid, 5000));
	kill(child.Pid, SIGINT);
	RunResult r = Finish(child, options);
	EXPECT_EQ(r.Signal, 0);
	EXPECT_EQ(r.ExitStatus, 255);
	EXPECT_EQ(Hex(r.Output), Hex(Signature + Summary("", "Assemblierzeit" + std::string(16, '.'))));
}

// Ctrl-C while the filter is blocked writing to a pipe that nobody drains:
// the write comes back, the run ends with 255, and no report follows.
TEST(Interrupt, WhileBlockedWriting)
{
	std::string input;
	while (input.size() < 200000)
		input += SummaryInput(250);
	RunOptions plain;
	plain.Input = input;
	plain.In = InputKind::File;
	const std::string full = RunProgram(Filter, plain).Output;

	int out[2];
	ASSERT_EQ(pipe(out), 0);
	RunOptions options;
	options.Input = input;
	options.In = InputKind::File;
	options.Out = OutputKind::Given;
	options.OutputDescriptor = out[1];
	Child child = Spawn(Filter, options);
	close(out[1]);
	ASSERT_TRUE(WaitUntilWritingOutput(child.Pid, 5000));
	kill(child.Pid, SIGINT);
	std::string got = ReadAll(out[0]);
	close(out[0]);
	RunResult r = Finish(child, options);
	EXPECT_EQ(r.Signal, 0);
	EXPECT_EQ(r.ExitStatus, 255);
	ASSERT_GT(got.size(), 0u);
	ASSERT_LT(got.size(), full.size());
	EXPECT_EQ(got, full.substr(0, got.size())) << "the stream was not cut cleanly";
	EXPECT_EQ(got.find("Runtime error"), std::string::npos);
}

// Started as a background job, with the interrupt ignored, the filter leaves
// it ignored and the run completes.
TEST(Interrupt, IgnoredAtStartStaysIgnored)
{
	RunOptions options;
	options.Input = SummaryInput(30);
	options.KeepInputOpen = true;
	options.IgnoreInterrupt = true;
	Child child = Spawn(Filter, options);
	ASSERT_EQ(write(child.InputFd, options.Input.data(), options.Input.size()),
	          static_cast<ssize_t>(options.Input.size()));
	ASSERT_TRUE(WaitUntilReadingInput(child.Pid, 5000));
	kill(child.Pid, SIGINT);
	usleep(20000);
	RunResult r = Finish(child, options);
	EXPECT_EQ(r.Signal, 0);
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(Hex(r.Output), Hex(Stream(Summary("", "Assemblierzeit" + std::string(16, '.')))));
}
