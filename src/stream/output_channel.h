// SPDX-License-Identifier: MIT
// The program's one buffered channel to standard output.
//
// Bytes collect in a 128-byte buffer, which is written out whenever it fills.
// On a character device every unit (the signature or one record) is also
// written out at its end, so a person or a host reading a terminal sees each
// record at once. A short write to a file or pipe is failure 101; on a device
// the bytes not taken are lost without notice.
//
// A unit is put together whole behind the bytes held, in room the buffer
// keeps for the largest one, and the full pieces of 128 bytes go out after
// it: the same bytes in the same writes as storing its items one by one and
// writing the buffer out each time it fills. A write that fails inside a
// unit stops it where the item-by-item stores would have stopped. The pieces
// go out one behind the other from a larger buffer, and the bytes held move
// to its front only when the room behind them runs short.
#pragma once

#include "stream/io_state.h"
#include "text/byte_scan.h"

#include <cstdint>

inline constexpr int OutputBufferSize = 128;
inline constexpr int LargestUnit = 519; // a message record with a text of 513 bytes
inline constexpr std::uint16_t ShortWriteError = 101;
inline constexpr int OutputRoom = 2048; // where the bytes held may begin and end

struct OutputChannelState {
	// The pieces that go out one behind the other, room for a unit put
	// together behind the last of them, and the slack that the copy of a
	// text may write into.
	unsigned char Buffer[OutputRoom + LargestUnit + ScanSlack];
	unsigned char *Held; // where the bytes held begin; at most OutputRoom - 128 into Buffer
	int Count;           // bytes held; 0 to 127 between two units
	bool IsDevice;       // standard output is a character device
};

extern OutputChannelState OutputChannel;

void OpenOutput();
void FlushOutput();

// An item of a unit, for the rule a failed write follows: a text is finished,
// fixed bytes are not.
struct UnitItem {
	int Length;
	bool IsText;
};

// Where the next unit is put together, behind the bytes held; null once a
// read or write has failed or an interrupt is requested, as no unit is then
// stored.
inline unsigned char *BeginUnit()
{
	return IoStopped() ? nullptr : OutputChannel.Held + OutputChannel.Count;
}

// The unit put together up to end counts as stored. Whether the buffer is
// then full: the caller hands the unit's items to WriteOutPieces.
inline bool CloseUnit(const unsigned char *end)
{
	OutputChannel.Count = static_cast<int>(end - OutputChannel.Held);
	return OutputChannel.Count >= OutputBufferSize;
}

// Writes out the full pieces of 128 bytes of a unit that filled the buffer,
// and keeps the rest; items tells where a failed write stops the unit.
void WriteOutPieces(const unsigned char *start, const UnitItem *items, int itemCount);

// The same for a unit's items given as an array.
template <int N> inline void WriteOutPieces(const unsigned char *start, const UnitItem (&items)[N])
{
	WriteOutPieces(start, items, N);
}

// Ends a unit: on a device its bytes go out now rather than when the buffer
// fills.
inline void EndUnit()
{
	if (OutputChannel.IsDevice && !IoStopped())
		FlushOutput();
}
