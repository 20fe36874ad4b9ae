// SPDX-License-Identifier: MIT
// The two loops that the filter's per-byte work rests on: a scan for the
// first byte of a run that has one of two values, with which the reader
// finds each line's end and the line's searches their keywords' bytes, and
// the copy of a text into the output, which writes a zero byte as a space.
// Two implementations give the same results: a vector one for x86-64
// (byte_scan_sse2.cpp), which takes 16 bytes a step, and plain loops
// (byte_scan_plain.cpp) for other machines, which the tests also run.
#pragma once

#include <cstdint>

// The vector loops take 16 bytes a step, their last step too, so they may
// read, and the copy may write, up to this many bytes behind the run they
// are given; what they read there never changes a result. Every buffer they
// read or write keeps this much room behind its last slot: a text's slots,
// the input buffer and the output buffer.
inline constexpr int ScanSlack = 15;

// The offset of the first of the n bytes (1 or more) from bytes on that is a
// or b, or an offset of n or more when none is.
int FindEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b);

// Copies n bytes (0 or more) from from to to, a zero byte as a space: a text
// field of the stream cannot hold one. The two runs do not overlap.
void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n);
