// SPDX-License-Identifier: MIT
// When bytes leave the filter: in 128-byte pieces to files, pipes and
// sockets; at the end of every record on a terminal.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

static const std::string Filter = ASMFILTER_PATH;

static std::string Line(size_t n)
{
	return "Assemblierzeit" + std::string(n - 14, '-');
}

TEST(OutputTiming, PiecesOf128ToASocket)
{
	// 10 + (8 + 200) + (8 + 73) + 1 = 300 bytes of stream.
	RunOptions options;
	options.Input = Line(200) + "\r\n" + std::string(73, 'x') + "\r\n";
	options.Out = OutputKind::SeqPacket;
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(r.Output, Stream(Summary("", Line(200)) + Summary("", std::string(73, 'x'))));
	EXPECT_EQ(r.Writes, (std::vector<size_t>{128, 128, 44}));
}

// The same to a regular file, seen through strace: the sizes of the write
// calls on descriptor 1.
TEST(OutputTiming, PiecesOf128ToAFile)
{
	const std::string strace = "/usr/bin/strace";
	if (access(strace.c_str(), X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	std::string trace = WriteTempFile("");
	RunOptions options;
	options.Input = Line(200) + "\r\n" + std::string(73, 'x') + "\r\n";
	// LeakSanitizer cannot run under ptrace; in a sanitizer build it stays off
	// for this one traced run.
	options.Args = {"-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=write", "-o", trace, Filter};
	RunResult r = RunProgram(strace, options);
	std::string log = ReadFile(trace);
	unlink(trace.c_str());
	ASSERT_EQ(r.ExitStatus, 0) << r.Errors;
	EXPECT_EQ(r.Output.size(), 300u);
	std::vector<size_t> writes;
	for (size_t at = log.find("write(1, "); at != std::string::npos; at = log.find("write(1, ", at + 1)) {
		size_t end = log.find(") = ", at);
		size_t comma = log.rfind(", ", end);
		writes.push_back(std::stoul(log.substr(comma + 2, end - comma - 2)));
	}
	EXPECT_EQ(writes, (std::vector<size_t>{128, 128, 44})) << log;
}

TEST(OutputTiming, SmallStreamLeavesAtTheEnd)
{
	RunOptions options;
	options.Out = OutputKind::SeqPacket;
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(r.Output, Stream(""));
	EXPECT_EQ(r.Writes, (std::vector<size_t>{11}));
}

// On a terminal every record is out before the filter asks for the next
// line. Here the terminal is both input and output, and lines end with a
// lone CR as a keyboard gives them: the filter must not wait for the byte
// after the CR before it writes the line's records.
TEST(OutputTiming, EachRecordReachesATerminalAtOnce)
{
	Terminal t = OpenRawTerminal();
	ASSERT_GE(t.Master, 0);
	RunOptions options;
	options.In = InputKind::Given;
	options.InputDescriptor = t.Slave;
	options.Out = OutputKind::Given;
	options.OutputDescriptor = t.Slave;
	Child child = Spawn(Filter, options);
	close(t.Slave);

	EXPECT_EQ(Hex(ReadFor(t.Master, Signature.size())), Hex(Signature));
	const std::string steps[][2] = {
	    {"Assembliere A.ASM\r", ""},
	    {"Assemblierzeit 1 s\r", Summary("A.ASM", "Assemblierzeit 1 s")},
	    {"\nFehler: 0\r\n", Summary("A.ASM", "Fehler: 0")},
	    {"Restspeicher 1 KB\r", Summary("A.ASM", "Restspeicher 1 KB")},
	    {std::string("\x1a", 1), EndMarker},
	};
	for (const auto &step : steps) {
		ASSERT_EQ(write(t.Master, step[0].data(), step[0].size()),
		          static_cast<ssize_t>(step[0].size()));
		if (!step[1].empty()) {
			EXPECT_EQ(Hex(ReadFor(t.Master, step[1].size())), Hex(step[1]))
			    << "after " << Hex(step[0]);
		}
	}
	RunResult r = Finish(child, options);
	close(t.Master);
	EXPECT_EQ(r.ExitStatus, 0);
}

// On a terminal, a record longer than the buffer goes out in full pieces and
// its rest at its end; nothing of it waits for the next record.
TEST(OutputTiming, LongRecordOnATerminal)
{
	Terminal t = OpenRawTerminal();
	ASSERT_GE(t.Master, 0);
	RunOptions options;
	options.Input = Line(255) + "\r\n";
	options.KeepInputOpen = true;
	options.Out = OutputKind::Given;
	options.OutputDescriptor = t.Slave;
	Child child = Spawn(Filter, options);
	close(t.Slave);
	ASSERT_EQ(write(child.InputFd, options.Input.data(), options.Input.size()),
	          static_cast<ssize_t>(options.Input.size()));
	EXPECT_EQ(Hex(ReadFor(t.Master, 10 + 2 + 5 + 255 + 1)), Hex(Signature + Summary("", Line(255))));
	close(child.InputFd);
	child.InputFd = -1;
	EXPECT_EQ(Hex(ReadFor(t.Master, 1)), Hex(EndMarker));
	RunResult r = Finish(child, options);
	close(t.Master);
	EXPECT_EQ(r.ExitStatus, 0);
}
