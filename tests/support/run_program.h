// SPDX-License-Identifier: MIT
// Runs a built program as a child process with real standard streams of a
// chosen kind, feeds it input and collects what it writes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

enum class InputKind {
	Pipe,      // a pipe, written in pieces of ChunkSize
	SeqPacket, // a SOCK_SEQPACKET socket: each piece arrives as one read
	File,      // a regular file
	Directory, // a directory: every read fails
	Closed,    // descriptor 0 is closed
	Given,     // RunOptions::InputDescriptor, which the test keeps and closes
};

enum class OutputKind {
	File,       // a regular file, read back afterwards
	Pipe,       // a pipe
	SeqPacket,  // a SOCK_SEQPACKET socket: each write arrives as one packet
	Closed,     // descriptor 1 is closed
	DevFull,    // /dev/full: a character device on which every write fails
	ClosedPipe, // a pipe whose read end is already closed
	Given,      // RunOptions::OutputDescriptor, which the test keeps and closes
};

struct RunOptions {
	std::string Input;
	int ChunkSize = 0; // 0: the whole input at once
	InputKind In = InputKind::Pipe;
	OutputKind Out = OutputKind::File;
	long FileSizeLimit = -1; // RLIMIT_FSIZE for the child, -1 for none
	bool IgnoreInterrupt = false;
	bool KeepInputOpen = false; // for Spawn: leave the input open after feeding it
	std::vector<std::string> Args;
	int InputDescriptor = -1;  // for InputKind::Given
	int OutputDescriptor = -1; // for OutputKind::Given
};

struct RunResult {
	std::string Output;
	std::string Errors;         // what the child wrote to standard error
	std::vector<size_t> Writes; // sizes of the packets, for OutputKind::SeqPacket
	int ExitStatus = -1;        // -1 when ended by a signal
	int Signal = 0;
};

// Runs path to completion.
RunResult RunProgram(const std::string &path, const RunOptions &options);

// A running child whose input is still open, for tests that act while it runs.
struct Child {
	pid_t Pid = -1;
	int InputFd = -1; // parent's end of the child's standard input
	std::string OutputPath;
	std::string ErrorPath;
	int OutputFd = -1; // parent's end for pipe or socket output
};

Child Spawn(const std::string &path, const RunOptions &options);
// Closes the input, collects the output and waits for the child. With given
// descriptors nothing is read from them: the test reads them itself.
RunResult Finish(Child &child, const RunOptions &options);
// Waits until the child is blocked in a read of descriptor 0.
bool WaitUntilReadingInput(pid_t pid, int timeoutMs);
// Waits until the child is blocked in a write to descriptor 1.
bool WaitUntilWritingOutput(pid_t pid, int timeoutMs);

// A pseudo-terminal in raw mode: no translation of line ends, no echo.
struct Terminal {
	int Master = -1;
	int Slave = -1;
};
Terminal OpenRawTerminal();

// Reads a descriptor until want bytes have come or five seconds have passed:
// for output that must arrive while the program still runs.
std::string ReadFor(int fd, size_t want);
// Reads a descriptor into got until it holds text, the input ends or five
// seconds have passed; whether it holds it.
bool ReadUntil(int fd, const std::string &text, std::string &got);
// Reads a descriptor to its end.
std::string ReadAll(int fd);
std::string ReadFile(const std::string &path);
std::string WriteTempFile(const std::string &contents);

// The decoder's standard error without its one warning that a file name
// leads to no host file: for tests of other things, whose streams name files
// that are not where the test runs.
std::string WithoutLostNames(const std::string &errors);
