// SPDX-License-Identifier: MIT
// The byte scan and the text copy one byte at a time: the plain version of
// the vector loops, for machines without them and for the tests, which run
// both. Included by byte_scan.h.
#pragma once

// Looks at each byte in turn, and at nothing behind the run; none found
// gives n.
inline int FindEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b)
{
	int at = 0;
	while (at < n && bytes[at] != a && bytes[at] != b)
		++at;
	return at;
}

// Looks at each of the 32 bytes in turn.
inline std::uint32_t MarkByte32(const std::uint8_t *bytes, std::uint8_t a)
{
	std::uint32_t marks = 0;
	for (int k = 0; k < 32; ++k)
		if (bytes[k] == a)
			marks |= std::uint32_t{1} << k;
	return marks;
}

// Looks at each of the n bytes in turn, and at nothing behind them.
inline void MarkEitherByte(const std::uint8_t *bytes, int n, std::uint8_t a, std::uint8_t b,
                           std::uint64_t (&marks)[2])
{
	marks[0] = 0;
	marks[1] = 0;
	for (int k = 0; k < n; ++k)
		if (bytes[k] == a || bytes[k] == b)
			marks[k / 64] |= std::uint64_t{1} << (k % 64);
}

// Copies each byte in turn, and nothing behind the run.
inline void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n)
{
	for (int at = 0; at < n; ++at)
		to[at] = from[at] != 0 ? from[at] : ' ';
}
