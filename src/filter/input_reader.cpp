// SPDX-License-Identifier: MIT
// Reads standard input in blocks of at most 128 bytes, one read per block,
// and cuts lines out of them with no look-ahead beyond the next byte.
#include "filter/input_reader.h"

#include "filter/line_events.h"
#include "filter/system.h"
#include "stream/io_state.h"

#include <cstring>

static constexpr int InputBlockSize = 128;
static constexpr unsigned char CarriageReturn = 0x0D;
static constexpr unsigned char LineFeed = 0x0A;
static constexpr unsigned char EndOfFile = 0x1A;

static unsigned char InputBlock[InputBlockSize];
static int InputCount;    // bytes in the block
static int InputMark;     // index of the block's first 0x1A, or InputCount when it has none
static int InputNext;     // index of the next unread byte
static bool InputDrained; // a read gave no bytes: the data has ended
static bool LfMayFollow;  // the last line ended with a CR; an LF next is part of it

void ResetInput()
{
	InputCount = 0;
	InputMark = 0;
	InputNext = 0;
	InputDrained = false;
	LfMayFollow = false;
}

// Reads the next block. False at the end of the data, after a failed read,
// or once an interrupt has been requested. A new block is searched once for
// its first 0x1A: the input ends there, so no line needs to look for one
// again.
static bool ReadBlock()
{
	if (InputDrained || IoStopped())
		return false;
	long got = SystemRead(InputBlock, InputBlockSize);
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
	InputCount = static_cast<int>(got);
	InputNext = 0;
	const void *mark = std::memchr(InputBlock, EndOfFile, static_cast<size_t>(InputCount));
	InputMark = mark != nullptr ? static_cast<int>(static_cast<const unsigned char *>(mark) - InputBlock)
	                            : InputCount;
	return true;
}

// Makes sure an unread byte is at hand, reading the next block if needed.
static bool FillInput()
{
	return InputNext < InputCount || ReadBlock();
}

// Consumes the LF that directly follows a line's CR. This is done when the
// next byte is wanted, not when the line ends: a line that a CR has ended is
// complete, and waiting for the byte after it would hold its records back
// until more input arrives.
static void SkipLineFeedAfterCr()
{
	if (!LfMayFollow || !FillInput())
		return;
	LfMayFollow = false;
	if (InputBlock[InputNext] == LineFeed)
		++InputNext;
}

// The offset of the first CR among n bytes, or n when there is none.
static int CarriageReturnOffset(const unsigned char *bytes, int n)
{
	const void *cr = std::memchr(bytes, CarriageReturn, static_cast<size_t>(n));
	return cr != nullptr ? static_cast<int>(static_cast<const unsigned char *>(cr) - bytes) : n;
}

bool AtEndOfInput()
{
	if (IoStopped())
		return true;
	SkipLineFeedAfterCr();
	if (!FillInput())
		return true;
	if (InputNext != InputMark)
		return false;
	NoteInputEndMark(InputCount - InputNext);
	return true;
}

// Copies bytes up to the next CR or 0x1A, at most 255 of them; then consumes
// the rest of the line up to and including its CR. A 0x1A stays unread so
// that the next end-of-input test sees it. Each block's part of the line is
// found once: its first 255 bytes in all are copied and the others dropped,
// which reads the same blocks, one at a time, as copying first and then
// skipping to the line end.
void ReadInputLine(BoundedText &line)
{
	line.Length = 0;
	if (IoStopped())
		return;
	SkipLineFeedAfterCr();
	while (FillInput()) {
		const unsigned char *from = InputBlock + InputNext;
		int n = CarriageReturnOffset(from, InputMark - InputNext);
		int room = TextCapacity - line.Length;
		int copied = n < room ? n : room;
		std::memcpy(line.Bytes + line.Length, from, static_cast<size_t>(copied));
		line.Length = static_cast<std::uint8_t>(line.Length + copied);
		NoteBytesDiscarded(n - copied);
		InputNext += n;
		// Short of the block's end the line stopped at its CR or at the 0x1A.
		if (InputNext < InputCount) {
			if (InputBlock[InputNext] == CarriageReturn) {
				++InputNext;
				LfMayFollow = true;
			}
			return;
		}
	}
}
