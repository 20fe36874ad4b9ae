// SPDX-License-Identifier: MIT
// The byte scan and the text copy against one-byte-at-a-time loops, for every
// length of a run up to past several vector steps and every place of the
// bytes looked for, with the bytes behind the run set to what is looked for.
// This file is built twice: with the vector loops and with the plain ones
// (ASMFILTER_PLAIN_BYTE_SCAN).
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A run of n bytes of filler in a buffer with the slack behind it filled
// with value, so that a hit behind the run would show.
static std::vector<std::uint8_t> RunOf(int n, std::uint8_t filler, std::uint8_t behind)
{
	std::vector<std::uint8_t> bytes(static_cast<size_t>(n + ScanSlack), behind);
	for (int k = 0; k < n; ++k)
		bytes[static_cast<size_t>(k)] = filler;
	return bytes;
}

TEST(FindEitherByte, FindsTheFirstOfEitherValueAndNothingBehindTheRun)
{
	for (int n = 1; n <= 80; ++n) {
		std::vector<std::uint8_t> none = RunOf(n, 'x', '\r');
		EXPECT_GE(FindEitherByte(none.data(), n, '\r', 0x1A), n) << n;
		for (int at = 0; at < n; ++at) {
			for (std::uint8_t value : {std::uint8_t{'\r'}, std::uint8_t{0x1A}}) {
				std::vector<std::uint8_t> bytes = RunOf(n, 'x', '\r');
				bytes[static_cast<size_t>(at)] = value;
				if (at + 1 < n)
					bytes[static_cast<size_t>(at + 1)] = '\r';
				ASSERT_EQ(FindEitherByte(bytes.data(), n, '\r', 0x1A), at) << n << " " << at;
				ASSERT_EQ(FindEitherByte(bytes.data(), n, value, value), at)
				    << n << " " << at;
			}
		}
	}
}

// The marks of every length of a block, with the bytes looked for in one or
// two places and behind the block, where they must not be marked.
TEST(MarkEitherByte, MarksEachByteOfEitherValueAndNothingBehindTheBlock)
{
	for (int n = 0; n <= 128; ++n) {
		for (int at = -1; at < n; ++at) {
			for (std::uint8_t value : {std::uint8_t{'\r'}, std::uint8_t{0x1A}}) {
				std::vector<std::uint8_t> bytes = RunOf(128, 'x', '\r');
				for (int k = n; k < 128; ++k)
					bytes[static_cast<size_t>(k)] = k % 2 == 0 ? '\r' : 0x1A;
				std::uint64_t expected[2] = {0, 0};
				if (at >= 0) {
					bytes[static_cast<size_t>(at)] = value;
					expected[at / 64] |= std::uint64_t{1} << (at % 64);
					const int other = (at * 37 + 11) % n;
					bytes[static_cast<size_t>(other)] = 0x1A;
					expected[other / 64] |= std::uint64_t{1} << (other % 64);
				}
				std::uint64_t marks[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
				MarkEitherByte(bytes.data(), n, '\r', 0x1A, marks);
				ASSERT_EQ(marks[0], expected[0]) << n << " " << at;
				ASSERT_EQ(marks[1], expected[1]) << n << " " << at;
			}
		}
	}
}

TEST(MarkByte32, MarksEachByteOfTheValueAndNoOther)
{
	for (int at = -1; at < 32; ++at) {
		std::vector<std::uint8_t> bytes = RunOf(32, 'x', 'z');
		std::uint32_t expected = 0;
		if (at >= 0) {
			bytes[static_cast<size_t>(at)] = 'z';
			bytes[static_cast<size_t>((at * 11 + 7) % 32)] = 'z';
			expected = std::uint32_t{1} << at | std::uint32_t{1} << ((at * 11 + 7) % 32);
		}
		ASSERT_EQ(MarkByte32(bytes.data(), 'z'), expected) << at;
	}
}

TEST(CopyTextBytes, CopiesEveryByteAndZeroBytesAsSpaces)
{
	for (int n = 0; n <= 80; ++n) {
		std::vector<std::uint8_t> from = RunOf(n, 0, 0);
		for (int k = 0; k < n; ++k)
			from[static_cast<size_t>(k)] =
			    static_cast<std::uint8_t>(k % 3 == 0 ? 0 : 200 + k % 50);
		std::vector<std::uint8_t> to(static_cast<size_t>(1 + n + ScanSlack), 7);
		CopyTextBytes(to.data() + 1, from.data(), n);
		EXPECT_EQ(to[0], 7) << "a byte before the copy changed, " << n;
		for (int k = 0; k < n; ++k)
			ASSERT_EQ(to[static_cast<size_t>(1 + k)], k % 3 == 0 ? ' ' : 200 + k % 50)
			    << n << " " << k;
	}
}
