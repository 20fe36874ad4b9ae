// SPDX-License-Identifier: MIT
// The buffered output channel: store, write out when full, write out at the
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
	OutputChannel.Count = 0;
}

// Writes out what the buffer holds in one call. The buffer is emptied first,
// so a failed piece is never written twice. It does not look at a pending
// failure: the end of the run writes what is left also after one.
void FlushOutput()
{
	long n = OutputChannel.Count;
	OutputChannel.Count = 0;
	if (n == 0)
		return;
	long accepted = SystemWrite(OutputChannel.Buffer, n);
	if (BreakRequested)
		return;
	if (accepted < 0)
		NoteIoError(static_cast<std::uint16_t>(-accepted));
	else if (accepted < n && !OutputChannel.IsDevice)
		NoteIoError(ShortWriteError);
}

// Copies n bytes into the buffer, writing it out each time it fills. A text
// has its zero bytes stored as spaces and is finished even if a write-out
// fails on the way; a run of fixed bytes stops at a failure. An interrupt
// stops either at once.
static void Store(const std::uint8_t *from, int left, bool isText)
{
	while (left > 0) {
		int room = OutputBufferSize - OutputChannel.Count;
		int n = left < room ? left : room;
		unsigned char *to = OutputChannel.Buffer + OutputChannel.Count;
		std::memcpy(to, from, static_cast<size_t>(n));
		if (isText)
			BlankZeros(to, n);
		OutputChannel.Count += n;
		from += n;
		left -= n;
		if (OutputChannel.Count == OutputBufferSize)
			FlushOutput();
		if (BreakRequested || (!isText && PendingIoError != 0))
			return;
	}
}

void StoreBytes(const std::uint8_t *bytes, int n)
{
	Store(bytes, n, false);
}

void StoreTextBytes(const std::uint8_t *bytes, int n)
{
	Store(bytes, n, true);
}

// Ends a unit: on a device its bytes go out now rather than when the buffer
// fills.
void EndUnit()
{
	if (OutputChannel.IsDevice && !IoStopped())
		FlushOutput();
}
