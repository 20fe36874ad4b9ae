// SPDX-License-Identifier: MIT
// The byte scan and the text copy with SSE2, which every x86-64 processor
// has: 16 bytes are compared with a value at once, and the positions that
// match come out as the bits of one number, or as a byte mask. The filter's
// only vector code.
#include "text/byte_scan.h"

#include <bit>
#include <emmintrin.h>

// Steps through the run 16 bytes at a time; the first step that holds a
// match gives its lowest one, which may lie in the slack behind the run
// (byte_scan.h) and so count as none.
int FindEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b)
{
	const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
	const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
	int at = 0;
	for (;;) {
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
		const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB));
		const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
		if (mask != 0)
			return at + std::countr_zero(mask);
		at += 16;
		if (at >= n)
			return at;
	}
}

// Copies 16 bytes a step; in each, the mask of its zero bytes picks the
// space's bits, which turn those bytes, and only those, into spaces. The last
// step may read and write into the slack behind the runs (byte_scan.h).
void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i space = _mm_set1_epi8(' ');
	for (int at = 0; at < n; at += 16) {
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + at));
		const __m128i blanks = _mm_and_si128(_mm_cmpeq_epi8(chunk, zero), space);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), _mm_or_si128(chunk, blanks));
	}
}
