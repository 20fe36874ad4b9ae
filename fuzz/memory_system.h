// SPDX-License-Identifier: MIT
// An in-memory standard input and output for running the whole filter inside
// one process: linked in place of the POSIX system calls.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

struct MemoryRun {
	const unsigned char *Input = nullptr;
	size_t InputSize = 0;
	int BlockSize = 128;    // bytes per read; 0: pseudo-random sizes from 1 to 128
	std::uint32_t Seed = 1; // for the pseudo-random sizes
	bool OutputIsDevice = false;
	int FailWriteNumber = 0; // the n-th write call fails (1-based); 0: none
	int FailWriteError = 0;  // its error number
};

struct MemoryResult {
	std::string Output;
	int ExitStatus = -1;
	int Writes = 0;
	size_t BytesBeforeFailure = 0; // bytes written before the failing write
};

// Runs the filter over run.Input and gives what it wrote and its exit status.
MemoryResult RunFilterInMemory(const MemoryRun &run);
