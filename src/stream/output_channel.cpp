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

// Stores one byte; a full buffer goes out at once.
void PutByte(std::uint8_t byte)
{
	if (IoStopped())
		return;
	OutputChannel.Buffer[OutputChannel.Count++] = byte;
	if (OutputChannel.Count == OutputBufferSize)
		FlushOutput();
}

// Stores a run of fixed bytes, written out in pieces as the buffer fills.
void PutBytes(const std::uint8_t *bytes, int n)
{
	for (int i = 0; i < n; ++i)
		PutByte(bytes[i]);
}

// Stores the bytes of a text field. A zero byte inside the text goes out as a
// space: the stream ends every text field with a zero byte and has no escape,
// so a zero from the input would end the field early and let the rest of the
// line be read as records. Once begun, the text is finished even if a write-out
// fails on the way; an interrupt stops it at once.
void PutText(const BoundedText &text)
{
	if (IoStopped())
		return;
	const std::uint8_t *from = text.Bytes;
	int left = text.Length;
	while (left > 0) {
		int room = OutputBufferSize - OutputChannel.Count;
		int n = left < room ? left : room;
		unsigned char *to = OutputChannel.Buffer + OutputChannel.Count;
		for (int i = 0; i < n; ++i)
			to[i] = from[i] != 0 ? from[i] : ' ';
		OutputChannel.Count += n;
		from += n;
		left -= n;
		if (OutputChannel.Count == OutputBufferSize)
			FlushOutput();
		if (BreakRequested)
			return;
	}
}

// Ends a unit: on a device its bytes go out now rather than when the buffer
// fills.
void EndUnit()
{
	if (OutputChannel.IsDevice && !IoStopped())
		FlushOutput();
}
