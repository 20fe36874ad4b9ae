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

// Copies each byte in turn, and nothing behind the run.
inline void CopyTextBytes(std::uint8_t *to, const std::uint8_t *from, int n)
{
	for (int at = 0; at < n; ++at)
		to[at] = from[at] != 0 ? from[at] : ' ';
}
