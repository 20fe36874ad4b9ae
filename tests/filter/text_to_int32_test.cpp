// SPDX-License-Identifier: MIT
// The line-number conversion: which texts convert, to what, and the low 16
// bits that become the line number.
#include "filter/text_to_int32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

struct ConversionCase {
	std::string Text;
	std::optional<std::int64_t> Value; // empty: does not convert
	int LineNumber;                    // the low 16 bits, where it converts
};

TEST(TextToInt32, Table)
{
	const ConversionCase cases[] = {
	    {"12", 12, 12},
	    {"+12", 12, 12},
	    {"0012", 12, 12},
	    {"   12", 12, 12},
	    {"0", 0, 0},
	    {"-0", 0, 0},
	    {"65535", 65535, 65535},
	    {"65536", 65536, 0},
	    {"70000", 70000, 4464},
	    {"-1", -1, 65535},
	    {"-12", -12, 65524},
	    {"$1F", 31, 31},
	    {"$1f", 31, 31},
	    {"$aBcD", 0xABCD, 0xABCD},
	    {"$FFFF", 65535, 65535},
	    {"$ffff", 65535, 65535},
	    {"$FFFFFFFF", -1, 65535},
	    {"-$10", -16, 65520},
	    {"+$10", 16, 16},
	    {"$0000000000FF", 255, 255},
	    {"999999999", 999999999, 51711},
	    {"000000009", 9, 9},
	    {"1000000000", 1000000000, 51712},
	    {"2147483647", 2147483647, 65535},
	    {"-2147483648", -2147483648LL, 0},
	    {"$80000000", -2147483648LL, 0},
	    {"-$80000000", -2147483648LL, 0},
	    {"-$FFFFFFFF", 1, 1},
	    {"00000000000000000000000000000000000000000000000000000000000000000000000007", 7, 7},
	    {"2147483648", std::nullopt, 0},
	    {"-2147483649", std::nullopt, 0},
	    {"99999999999999999999", std::nullopt, 0},
	    {"$100000000", std::nullopt, 0},
	    {"$123456789", std::nullopt, 0},
	    {"", std::nullopt, 0},
	    {"   ", std::nullopt, 0},
	    {"+", std::nullopt, 0},
	    {"-", std::nullopt, 0},
	    {"$", std::nullopt, 0},
	    {"-$", std::nullopt, 0},
	    {"$g", std::nullopt, 0},
	    {"12h", std::nullopt, 0},
	    {"1.5", std::nullopt, 0},
	    {"0x10", std::nullopt, 0},
	    {"12abc", std::nullopt, 0},
	    {"--12", std::nullopt, 0},
	    {"+-1", std::nullopt, 0},
	    {"5-", std::nullopt, 0},
	    {"12:", std::nullopt, 0},
	    {"1/2", std::nullopt, 0},
	    {"12345678:", std::nullopt, 0},
	    {"12 ", std::nullopt, 0},
	    {"\t12", std::nullopt, 0},
	    {"12\t", std::nullopt, 0},
	    {"$$1", std::nullopt, 0},
	    {"$-1", std::nullopt, 0},
	    {std::string("1\0", 2), std::nullopt, 0},
	};
	for (const ConversionCase &c : cases) {
		std::int32_t value = 0x5A5A;
		bool converted = TextToInt32(MakeText(c.Text), value);
		EXPECT_EQ(converted, c.Value.has_value()) << "'" << c.Text << "'";
		if (converted && c.Value) {
			EXPECT_EQ(value, *c.Value) << "'" << c.Text << "'";
			EXPECT_EQ(static_cast<std::uint32_t>(value) & 0xFFFFu,
			          static_cast<unsigned>(c.LineNumber))
			    << "'" << c.Text << "'";
		}
	}
}

// The conversion by one 8-byte load against the one byte at a time: runs of
// up to ten bytes, digits with one byte of every value in each place, and
// behind each run the bytes that would pass for digits if they were read as
// part of it, or would spoil the digits if they were.
TEST(TextToInt32ReadingAhead, GivesWhatTextToInt32Gives)
{
	const std::uint8_t behindBytes[] = {'7', '0', ' ', 0xFF};
	for (std::uint8_t behind : behindBytes) {
		for (int length = 0; length <= 10; ++length) {
			for (int place = 0; place < (length > 0 ? length : 1); ++place) {
				for (int b = 0; b < 256; ++b) {
					std::uint8_t bytes[10 + 8];
					for (int k = 0; k < 10 + 8; ++k)
						bytes[k] = k < length ? static_cast<std::uint8_t>(
						                            '1' + (k * 7 + length) % 9)
						                      : behind;
					if (length > 0)
						bytes[place] = static_cast<std::uint8_t>(b);
					std::int32_t expected = 0x5A5A;
					std::int32_t got = 0x5A5A;
					const bool converts = TextToInt32(bytes, length, expected);
					ASSERT_EQ(TextToInt32ReadingAhead(bytes, length, got), converts)
					    << length << " " << place << " " << b << " " << int{behind};
					if (converts) {
						ASSERT_EQ(got, expected)
						    << length << " " << place << " " << b;
					}
				}
			}
		}
	}
	const char *edges[] = {"0", "00000000", "99999999", "12345678", "87654321", "10000000", "09"};
	for (const char *edge : edges) {
		std::uint8_t bytes[8 + 8] = {};
		const int length = static_cast<int>(std::string(edge).size());
		std::memcpy(bytes, edge, static_cast<std::size_t>(length));
		std::int32_t expected = 0;
		std::int32_t got = 1;
		ASSERT_TRUE(TextToInt32(bytes, length, expected)) << edge;
		ASSERT_TRUE(TextToInt32ReadingAhead(bytes, length, got)) << edge;
		EXPECT_EQ(got, expected) << edge;
	}
}
