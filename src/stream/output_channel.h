// SPDX-License-Identifier: MIT
// The program's one buffered channel to standard output.
//
// Bytes collect in a 128-byte buffer, which is written out whenever it fills.
// On a character device every unit (the signature or one record) is also
// written out at its end, so a person or a host reading a terminal sees each
// record at once. A short write to a file or pipe is failure 101; on a device
// the bytes not taken are lost without notice.
#pragma once

#include "stream/io_state.h"
#include "text/bounded_text.h"

#include <cstdint>
#include <cstring>

inline constexpr int OutputBufferSize = 128;
inline constexpr std::uint16_t ShortWriteError = 101;

struct OutputChannelState {
	unsigned char Buffer[OutputBufferSize];
	int Count;     // bytes held; 0 to 127 between two steps
	bool IsDevice; // standard output is a character device
};

extern OutputChannelState OutputChannel;

void OpenOutput();
void FlushOutput();
void EndUnit();

// The general stores, piece by piece with a write-out each time the buffer
// fills; the inline stores below hand over to them when a run does not fit.
void StoreBytes(const std::uint8_t *bytes, int n);
void StoreTextBytes(const std::uint8_t *bytes, int n);

// Stores one byte; a full buffer goes out at once.
inline void PutByte(std::uint8_t byte)
{
	if (IoStopped())
		return;
	OutputChannel.Buffer[OutputChannel.Count++] = byte;
	if (OutputChannel.Count == OutputBufferSize)
		FlushOutput();
}

// Stores a run of fixed bytes. A run that leaves room in the buffer is one
// copy: nothing goes out and nothing can fail, as in the first pass of the
// general store.
inline void PutBytes(const std::uint8_t *bytes, int n)
{
	if (IoStopped())
		return;
	if (n >= OutputBufferSize - OutputChannel.Count) {
		StoreBytes(bytes, n);
		return;
	}
	std::memcpy(OutputChannel.Buffer + OutputChannel.Count, bytes, static_cast<std::size_t>(n));
	OutputChannel.Count += n;
}

// Gives each zero byte among n stored bytes the value of a space.
inline void BlankZeros(unsigned char *stored, int n)
{
	unsigned char *end = stored + n;
	while ((stored = static_cast<unsigned char *>(
	            std::memchr(stored, 0, static_cast<std::size_t>(end - stored)))))
		*stored++ = ' ';
}

// Stores the n bytes of a text field, or of a run of one. A zero byte inside
// the text goes out as a space: the stream ends every text field with a zero
// byte and has no escape, so a zero from the input would end the field early
// and let the rest of the line be read as records. A run that leaves room in
// the buffer is one copy, as for fixed bytes.
inline void PutTextBytes(const std::uint8_t *bytes, int n)
{
	if (IoStopped())
		return;
	if (n >= OutputBufferSize - OutputChannel.Count) {
		StoreTextBytes(bytes, n);
		return;
	}
	unsigned char *to = OutputChannel.Buffer + OutputChannel.Count;
	std::memcpy(to, bytes, static_cast<std::size_t>(n));
	BlankZeros(to, n);
	OutputChannel.Count += n;
}

// Where a unit of n bytes goes when it fits in the buffer without filling it
// and nothing has stopped the output; the n bytes then count as stored, and
// the caller puts them there. Null when the unit does not fit: the caller
// stores its items one by one.
inline unsigned char *ReserveUnit(int n)
{
	if (IoStopped() || n >= OutputBufferSize - OutputChannel.Count)
		return nullptr;
	unsigned char *at = OutputChannel.Buffer + OutputChannel.Count;
	OutputChannel.Count += n;
	return at;
}

// Stores the bytes of a text field.
inline void PutText(const BoundedText &text)
{
	PutTextBytes(text.Bytes, text.Length);
}
