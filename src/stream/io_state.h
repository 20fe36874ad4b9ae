// SPDX-License-Identifier: MIT
// The run's I/O state, shared by the input side and the output side.
//
// PendingIoError holds the code of the first failed read or write; while it
// is nonzero every later read or write step does nothing. BreakRequested is
// set by the interrupt handler; once set, no further step starts either.
#pragma once

#include <csignal>
#include <cstdint>

extern std::uint16_t PendingIoError;
extern volatile std::sig_atomic_t BreakRequested;

// Records a failure, keeping the code of the first one.
inline void NoteIoError(std::uint16_t code)
{
	if (PendingIoError == 0)
		PendingIoError = code;
}

// Whether a read or write step must do nothing. It follows every read and
// every unit, so both flags are read and tested together with one branch.
inline bool IoStopped()
{
	return (PendingIoError | static_cast<unsigned>(BreakRequested)) != 0;
}
