// SPDX-License-Identifier: MIT
// The two loops that the filter's per-byte work rests on: a scan for the
// first byte of a run that has one of two values, with which the reader
// finds each line's end and the line's searches their keywords' bytes, and
// the copy of a text into the output, which writes a zero byte as a space.
// They are inline, so that the values looked for fold into each use. Two
// implementations give the same results: a vector one where the compiler
// has SSE2 (every x86-64 processor has it; byte_scan_sse2.h), which takes 16
// or 32 bytes a step, and plain loops (byte_scan_plain.h) elsewhere, or when
// ASMFILTER_PLAIN_BYTE_SCAN is defined, as for the tests that run them.
#pragma once

#include <cstdint>

// The vector loops take 16 or 32 bytes a step, their last step too, so the
// scan may read up to this many bytes behind the run it is given, and the
// copy may read and write up to 15; what they read there never changes a
// result. Every buffer they read or write keeps this much room behind its
// last slot: a text's slots, the input buffer and the output buffer.
inline constexpr int ScanSlack = 31;

// The offset of the first of the n bytes (1 or more) from bytes on that is a
// or b, or an offset of n or more when none is.
inline int FindEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b);

// Copies n bytes (0 or more) from from to to, a zero byte as a space: a text
// field of the stream cannot hold one. The two runs do not overlap.
inline void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n);

#if defined(__SSE2__) && !defined(ASMFILTER_PLAIN_BYTE_SCAN)
#include "text/byte_scan_sse2.h"
#else
#include "text/byte_scan_plain.h"
#endif
