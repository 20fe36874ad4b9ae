// SPDX-License-Identifier: MIT
// The byte scan and the text copy with SSE2: 16 bytes are compared with a
// value at once, and the positions that match come out as the bits of one
// number, or as a byte mask. The filter's only vector code; included by
// byte_scan.h.
#pragma once

#include <bit>
#include <emmintrin.h>

// The positions among the 16 bytes from bytes on that hold a or b, as the
// bits of a number.
inline unsigned MatchesOfEither(const std::uint8_t *bytes, __m128i a, __m128i b)
{
	const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
	return static_cast<unsigned>(
	    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b))));
}

// Looks at the first 16 bytes, where most searches end, then at 32 a step.
// The first step that holds a match gives its lowest one, which may lie in
// the slack behind the run (byte_scan.h) and so count as none.
inline int FindEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b)
{
	const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
	const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
	const unsigned first = MatchesOfEither(bytes, wantA, wantB);
	if (first != 0)
		return std::countr_zero(first);
	int at = 16;
	for (; at < n; at += 32) {
		const unsigned both = MatchesOfEither(bytes + at, wantA, wantB) |
		                      MatchesOfEither(bytes + at + 16, wantA, wantB) << 16;
		if (both != 0)
			return at + std::countr_zero(both);
	}
	return at;
}

// Two steps of 16.
inline std::uint32_t MarkByte32(const std::uint8_t *bytes, std::uint8_t a)
{
	const __m128i want = _mm_set1_epi8(static_cast<char>(a));
	const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
	const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16));
	return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, want))) |
	       static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, want))) << 16;
}

// Takes all 128 bytes in eight steps of 16, without a loop or a branch, and
// clears the bits from n on afterwards.
inline void MarkEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b,
                           std::uint64_t (&marks)[2])
{
	const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
	const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
	std::uint64_t low = 0;
	std::uint64_t high = 0;
	for (int k = 0; k < 4; ++k) {
		low |= std::uint64_t{MatchesOfEither(bytes + 16 * k, wantA, wantB)} << (16 * k);
		high |= std::uint64_t{MatchesOfEither(bytes + 64 + 16 * k, wantA, wantB)} << (16 * k);
	}
	const std::uint64_t all = ~std::uint64_t{0};
	marks[0] = n >= 64 ? low : low & ~(all << n);
	marks[1] = n >= 128 ? high : n <= 64 ? 0 : high & ~(all << (n - 64));
}

// Copies 16 bytes a step; in each, the mask of its zero bytes picks the
// space's bits, which turn those bytes, and only those, into spaces. The last
// step may read and write into the slack behind the runs (byte_scan.h).
inline void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i space = _mm_set1_epi8(' ');
	for (int at = 0; at < n; at += 16) {
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + at));
		const __m128i blanks = _mm_and_si128(_mm_cmpeq_epi8(chunk, zero), space);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), _mm_or_si128(chunk, blanks));
	}
}
