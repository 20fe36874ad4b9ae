// SPDX-License-Identifier: MIT
// The loops that the filter's per-byte work rests on: a scan for the first
// byte of a run that has one of two values, with which the line's searches
// find their keywords' bytes; the marks of the bytes of a block that have one
// of two values, with which the reader finds each line's end; and the copy of
// a text into the output, which writes a zero byte as a space.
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

// The bits of the 32 bytes from bytes on that are a: bit k for byte k. It
// reads those 32 bytes, whatever the run they belong to.
inline std::uint32_t MarkByte32(const std::uint8_t *bytes, std::uint8_t a);

// The bits of the n bytes (0 to 128) from bytes on that are a or b: bit k of
// marks[0] for byte k below 64, bit k - 64 of marks[1] for byte k from 64 on;
// the bits of bytes from n on are clear. It may read all 128 bytes from bytes
// on whatever n is, and the ScanSlack bytes behind them.
inline void MarkEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b,
                           std::uint64_t (&marks)[2]);

// Copies n bytes (0 or more) from from to to, a zero byte as a space: a text
// field of the stream cannot hold one. The two runs do not overlap.
inline void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n);

#if defined(__SSE2__) && !defined(ASMFILTER_PLAIN_BYTE_SCAN)
#include "text/byte_scan_sse2.h"
#else
#include "text/byte_scan_plain.h"
#endif
