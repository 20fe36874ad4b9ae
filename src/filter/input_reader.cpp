// SPDX-License-Identifier: MIT
// Reads standard input in blocks of at most 128 bytes, one read per block,
// and finds lines in them with no look-ahead beyond the next byte. The
// blocks are read one behind the other into a larger buffer, so that a line
// that crosses from one block into the next lies in one run and is handed on
// where it stands. Each block's CRs and 0x1As are marked once as it is read,
// and each line's end is the next mark.
#include "filter/input_reader.h"

#include "filter/line_events.h"
#include "filter/system.h"
#include "stream/io_state.h"
#include "text/byte_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

static constexpr int InputBlockSize = 128;
static constexpr int InputBufferSize = 4096;
static constexpr unsigned char CarriageReturn = 0x0D;
static constexpr unsigned char LineFeed = 0x0A;
static constexpr unsigned char EndOfFile = 0x1A;

static unsigned char InputBuffer[InputBufferSize + ScanSlack];
static int InputEnd;                  // past the last byte read
static int InputNext;                 // the next unread byte
static int LineStart;                 // where the line being read begins; between lines, at most InputNext
static bool InputDrained;             // a read gave no bytes: the data has ended
static bool LfMayFollow;              // the last line ended with a CR; an LF next is part of it
static int BlockStart;                // where the last block read begins; the unread bytes all lie in it
static std::uint64_t LineEndMarks[2]; // its CRs and 0x1As, one bit per byte (byte_scan.h)

void ResetInput()
{
	InputEnd = 0;
	InputNext = 0;
	LineStart = 0;
	InputDrained = false;
	LfMayFollow = false;
	BlockStart = 0;
	LineEndMarks[0] = 0;
	LineEndMarks[1] = 0;
}

// Reads the next block behind the bytes at hand, which are all consumed but
// those of the line begun so far. When the block might not fit, that line
// (at most 255 bytes) moves to the front of the buffer first. False at the
// end of the data, after a failed read, or once an interrupt has been
// requested. The block's CRs and 0x1As are marked.
static bool ReadBlock()
{
	if (InputDrained || IoStopped())
		return false;
	if (InputEnd + InputBlockSize > InputBufferSize) {
		std::memmove(InputBuffer, InputBuffer + LineStart, static_cast<size_t>(InputEnd - LineStart));
		InputEnd -= LineStart;
		InputNext -= LineStart;
		LineStart = 0;
	}
	long got = SystemRead(InputBuffer + InputEnd, InputBlockSize);
	if (BreakRequested)
		return false;
	if (got < 0) {
		NoteIoError(static_cast<std::uint16_t>(-got));
		return false;
	}
	if (got == 0) {
		InputDrained = true;
		return false;
	}
	MarkEitherByte(InputBuffer + InputEnd, static_cast<int>(got), CarriageReturn, EndOfFile,
	               LineEndMarks);
	BlockStart = InputEnd;
	InputEnd += static_cast<int>(got);
	return true;
}

// The offset from InputNext of the first CR or 0x1A at or behind it in the
// last block read, or an offset of at least the bytes at hand when there is
// none. A byte is read only when no unread byte is at hand, so the unread
// bytes all lie in that block and its marks tell where their first line end
// is: the marks in front of InputNext are shifted out.
static int NextLineEnd()
{
	const int from = InputNext - BlockStart; // 0 to 127
	if (from < 64) {
		const std::uint64_t low = LineEndMarks[0] >> from;
		if (low != 0)
			return std::countr_zero(low);
		return LineEndMarks[1] != 0 ? 64 - from + std::countr_zero(LineEndMarks[1]) : InputBlockSize;
	}
	const std::uint64_t high = LineEndMarks[1] >> (from - 64);
	return high != 0 ? std::countr_zero(high) : InputBlockSize;
}

// Makes sure an unread byte is at hand, reading the next block if needed.
static bool FillInput()
{
	return InputNext < InputEnd || ReadBlock();
}

// Consumes the LF that directly follows a line's CR when it was not at hand
// as the line ended. This is done when the next byte is wanted, not when the
// line ends: a line that a CR has ended is complete, and waiting for the
// byte after it would hold its records back until more input arrives.
static void SkipLineFeedAfterCr()
{
	if (!LfMayFollow || !FillInput())
		return;
	LfMayFollow = false;
	if (InputBuffer[InputNext] == LineFeed)
		++InputNext;
}

// A line stops at a CR or at a 0x1A, so the next byte is the input's first
// 0x1A exactly when the input ends there.
bool AtEndOfInput()
{
	if (IoStopped())
		return true;
	SkipLineFeedAfterCr();
	if (!FillInput())
		return true;
	if (InputBuffer[InputNext] != EndOfFile)
		return false;
	NoteInputEndMark(InputEnd - InputNext);
	return true;
}

// Finds the line's end in each block's part of it, once: the first 255 bytes
// in all are kept and the others dropped, which reads the same blocks, one
// at a time, as keeping first and then skipping to the line end. Bytes behind
// the first 255 are not kept in the buffer either: the next block is read
// over them. The CR is consumed, and the LF behind it when it is at hand; a
// 0x1A stays unread so that the next end-of-input test sees it. The
// end-of-input test before it has skipped the LF after the last CR and found
// a byte at hand (input_reader.h).
void ReadInputLine(TextSpan &line)
{
	LineStart = InputNext;
	int kept = 0;
	while (FillInput()) {
		const int left = InputEnd - InputNext;
		const int found = NextLineEnd();
		if (found < left) {
			// Short of the block's end the line stops at its CR or at the 0x1A.
			const int taken = found < TextCapacity - kept ? found : TextCapacity - kept;
			NoteBytesDiscarded(found - taken);
			kept += taken;
			InputNext += found;
			if (InputBuffer[InputNext] == CarriageReturn) {
				++InputNext;
				if (InputNext == InputEnd)
					LfMayFollow = true;
				else if (InputBuffer[InputNext] == LineFeed)
					++InputNext;
			}
			break;
		}
		const int taken = left < TextCapacity - kept ? left : TextCapacity - kept;
		NoteBytesDiscarded(left - taken);
		kept += taken;
		InputNext = InputEnd = LineStart + kept;
	}
	line = TextSpan{InputBuffer + LineStart, kept};
	LineStart = InputNext;
}
