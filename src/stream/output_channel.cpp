// SPDX-License-Identifier: MIT
// The buffered output channel: write out each full piece, write out at the
// end of a unit on a device, and record the first failure.
#include "stream/output_channel.h"

#include "stream/io_state.h"
#include "stream/system_output.h"

#include <cstring>

OutputChannelState OutputChannel;

// Learns once whether standard output is a device and empties the buffer.
void OpenOutput()
{
	OutputChannel.IsDevice = SystemOutputIsDevice();
	OutputChannel.Held = OutputChannel.Buffer;
	OutputChannel.Count = 0;
}

// Hands n bytes to the system in one call and records a failure. An
// interrupt makes it return at once, noting nothing.
static void WriteOut(const unsigned char *bytes, long n)
{
	long accepted = SystemWrite(bytes, n);
	if (BreakRequested)
		return;
	if (accepted < 0)
		NoteIoError(static_cast<std::uint16_t>(-accepted));
	else if (accepted < n && !OutputChannel.IsDevice)
		NoteIoError(ShortWriteError);
}

// Writes out what the buffer holds in one call. The buffer is emptied first,
// so a failed piece is never written twice. It does not look at a pending
// failure: the end of the run writes what is left also after one.
void FlushOutput()
{
	const unsigned char *held = OutputChannel.Held;
	long n = OutputChannel.Count;
	OutputChannel.Held = OutputChannel.Buffer;
	OutputChannel.Count = 0;
	if (n != 0)
		WriteOut(held, n);
}

// Storing the items one by one, the buffer went out each time it held 128
// bytes, and a failed write-out stopped the unit: in the middle of fixed
// bytes at once, in a text at its end (its later pieces still went out), and
// an interrupt at once in either. So the unit is cut where that stop falls,
// and each full piece before the cut goes out; the bytes after the last
// piece stay held where they are, or at the front of the buffer when the
// room behind them is too short for the next piece and the largest unit.
void WriteOutPieces(const unsigned char *start, const UnitItem *items, int itemCount)
{
	unsigned char *held = OutputChannel.Held;
	const int unitStart = static_cast<int>(start - held);
	int piece = 0;                 // where the next piece begins, from held on
	int cut = OutputChannel.Count; // where the stored bytes end
	while (cut - piece >= OutputBufferSize) {
		const bool failedBefore = PendingIoError != 0;
		WriteOut(held + piece, OutputBufferSize);
		piece += OutputBufferSize;
		if (BreakRequested) {
			cut = piece;
		} else if (PendingIoError != 0 && !failedBefore) {
			// The item that the piece's last byte belongs to.
			int itemEnd = unitStart;
			int i = 0;
			while (i < itemCount - 1 && itemEnd + items[i].Length < piece)
				itemEnd += items[i++].Length;
			itemEnd += items[i].Length;
			cut = items[i].IsText ? itemEnd : piece;
		}
	}
	OutputChannel.Held = held + piece;
	OutputChannel.Count = cut - piece;
	if (OutputChannel.Held - OutputChannel.Buffer > OutputRoom - OutputBufferSize) {
		std::memmove(OutputChannel.Buffer, OutputChannel.Held,
		             static_cast<size_t>(OutputChannel.Count));
		OutputChannel.Held = OutputChannel.Buffer;
	}
}
