// SPDX-License-Identifier: MIT
// The run's I/O state, shared by the input side and the output side.
//
// PendingIoError holds the code of the first failed read or write; while it
// is nonzero every later read or write step does nothing. BreakRequested is
// set by the interrupt handler; once set, no further step starts either.
// IoStop is set with either of them, and only then: the one flag that the
// test after every read and every unit reads.
#pragma once

#include <csignal>
#include <cstdint>

extern std::uint16_t PendingIoError;
extern volatile std::sig_atomic_t BreakRequested;
extern volatile std::sig_atomic_t IoStop;

// Records a failure, keeping the code of the first one.
inline void NoteIoError(std::uint16_t code)
{
	if (PendingIoError == 0)
		PendingIoError = code;
	IoStop = 1;
}

// Records an interrupt; the interrupt handler's one action. Both flags are
// only ever set to 1, here and in NoteIoError, so a handler that runs
// between the steps of the other, or on another thread, loses nothing, and
// BreakRequested is set first, so that whoever sees IoStop set sees it too.
inline void RequestBreak()
{
	BreakRequested = 1;
	IoStop = 1;
}

// Whether a read or write step must do nothing. It follows every read and
// every unit, so it reads one flag rather than both.
inline bool IoStopped()
{
	return IoStop != 0;
}
