// SPDX-License-Identifier: MIT
// The filter's system calls when a host tool reads a log with it. Input comes
// from the tool's descriptor through a block of 64 KiB: the reader still
// asks for at most 128 bytes, but the system is asked once per block, and
// only when the block is used up, which is also when the tool may have to
// wait. Nothing is written as a stream (no_stream_writer.cpp), no handler is
// taken over, and the run never ends the process: a failed read ends the
// input, so the filter's checks never stop it.
#include "console/console_input.h"

#include "filter/system.h"
#include "host/host_system.h"
#include "stream/system_output.h"

#include <cstdlib>
#include <cstring>

static constexpr size_t BlockSize = ConsoleFirstBytes;

static int Fd;
static unsigned char Block[BlockSize];
static size_t Length; // bytes in Block
static size_t Next;   // the next one to hand over
static long long Taken;
static int ReadError;
static bool Ended;
static void (*BeforeWait)(void *);
static void *WaitContext;

void OpenConsoleInput(int fd, const unsigned char *first, size_t n, void (*beforeWait)(void *), void *context)
{
	Fd = fd;
	if (n > ConsoleFirstBytes)
		n = ConsoleFirstBytes;
	if (n > 0)
		std::memcpy(Block, first, n);
	Length = n;
	Next = 0;
	Taken = 0;
	ReadError = 0;
	Ended = false;
	BeforeWait = beforeWait;
	WaitContext = context;
}

long long ConsoleBytesTaken()
{
	return Taken;
}

int ConsoleReadError()
{
	return ReadError;
}

// Hands over at most n bytes, reading the next block when the last one is
// used up. The end of the data and a failed read both end the input.
long SystemRead(unsigned char *bytes, long n)
{
	if (Next == Length) {
		if (Ended)
			return 0;
		if (BeforeWait != nullptr)
			BeforeWait(WaitContext);
		int error = 0;
		long got = HostRead(Fd, Block, BlockSize, error);
		if (got <= 0) {
			Ended = true;
			if (got < 0)
				ReadError = error;
			return 0;
		}
		Length = static_cast<size_t>(got);
		Next = 0;
	}
	size_t count = Length - Next < static_cast<size_t>(n) ? Length - Next : static_cast<size_t>(n);
	std::memcpy(bytes, Block + Next, count);
	Next += count;
	Taken += static_cast<long long>(count);
	return static_cast<long>(count);
}

// The filter writes no stream here; its record operations are empty and its
// buffer is never written out.
long SystemWrite(const unsigned char *, long n)
{
	return n;
}

bool SystemOutputIsDevice()
{
	return false;
}

// The tool keeps its own handlers, and its own confinement.
void TakeOverHandlers() {}

void EnterSandbox() {}

void GiveBackHandlers() {}

// Only the filter's termination sequence ends the process, and a log's
// reading never starts it: no read fails for the filter, no write is made
// and no interrupt is taken. Reaching it is a fault of the program.
void EndProcess(int)
{
	static constexpr char Said[] = "internal fault: the filter's run ended while a log was read\n";
	int error = 0;
	HostWriteAll(HostStandardError, Said, sizeof Said - 1, error);
	std::_Exit(70);
}
