// SPDX-License-Identifier: MIT
// The line-number conversion: which texts convert, to what, and the low 16
// bits that become the line number.
#include "filter/text_to_int32.h"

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
