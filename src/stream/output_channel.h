// The program's one buffered channel to standard output.
//
// Bytes collect in a 128-byte buffer, which is written out whenever it fills.
// On a character device every unit (the signature or one record) is also
// written out at its end, so a person or a host reading a terminal sees each
// record at once. A short write to a file or pipe is failure 101; on a device
// the bytes not taken are lost without notice.
#pragma once

#include "text/bounded_text.h"

#include <cstdint>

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
void PutByte(std::uint8_t byte);
void PutBytes(const std::uint8_t *bytes, int n);
void PutText(const BoundedText &text);
void EndUnit();
