// SPDX-License-Identifier: MIT
// The system calls of the filter, served from memory. The run ends by jumping
// back to RunFilterInMemory; the filter keeps all its state in plain static
// variables, so nothing is left to unwind.
#include "memory_system.h"

#include "filter/driver.h"
#include "filter/system.h"
#include "stream/system_output.h"

static const MemoryRun *Current;
static MemoryResult *Result;
static size_t InputNext;
static std::uint32_t RandomState;
static std::jmp_buf RunEnded;

static int NextBlockSize()
{
	if (Current->BlockSize > 0)
		return Current->BlockSize;
	RandomState ^= RandomState << 13;
	RandomState ^= RandomState >> 17;
	RandomState ^= RandomState << 5;
	return static_cast<int>(RandomState % 128) + 1;
}

long SystemRead(unsigned char *bytes, long n)
{
	long size = NextBlockSize();
	if (size > n)
		size = n;
	size_t left = Current->InputSize - InputNext;
	if (static_cast<size_t>(size) > left)
		size = static_cast<long>(left);
	for (long i = 0; i < size; ++i)
		bytes[i] = Current->Input[InputNext + static_cast<size_t>(i)];
	InputNext += static_cast<size_t>(size);
	return size;
}

long SystemWrite(const unsigned char *bytes, long n)
{
	++Result->Writes;
	if (Result->Writes == Current->FailWriteNumber) {
		Result->BytesBeforeFailure = Result->Output.size();
		return -Current->FailWriteError;
	}
	Result->Output.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
	return n;
}

bool SystemOutputIsDevice()
{
	return Current->OutputIsDevice;
}

void TakeOverHandlers() {}

void EnterSandbox() {}

void GiveBackHandlers() {}

void EndProcess(int status)
{
	Result->ExitStatus = status;
	std::longjmp(RunEnded, 1);
}

MemoryResult RunFilterInMemory(const MemoryRun &run)
{
	MemoryResult result;
	Current = &run;
	Result = &result;
	InputNext = 0;
	RandomState = run.Seed != 0 ? run.Seed : 1;
	if (setjmp(RunEnded) == 0)
		RunFilter();
	Current = nullptr;
	Result = nullptr;
	return result;
}
