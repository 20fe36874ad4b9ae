// The text operations at their boundaries: starts and counts out of range,
// the 255-byte cut, and bytes that other code might treat specially.
#include "text/bounded_text.h"

#include <gtest/gtest.h>
#include <string>

static BoundedText T(const std::string &s)
{
	return MakeText(s);
}
static std::string S(const BoundedText &t)
{
	return std::string(reinterpret_cast<const char *>(t.Bytes), t.Length);
}

static const std::string Full(255, 'x');
static const std::string FullNumbered = [] {
	std::string s;
	for (int i = 0; i < 255; ++i)
		s += static_cast<char>('a' + i % 26);
	return s;
}();

struct FindCase {
	std::string Pattern, Text;
	int Expected;
};

TEST(FindText, Table)
{
	const FindCase cases[] = {
	    {"", "", 0},
	    {"", "abc", 0},
	    {"abcd", "abc", 0},
	    {"abc", "abc", 1},
	    {" : ", "a : b : c", 2},
	    {"aab", "aaab", 2},
	    {"a", "A", 0},
	    {std::string("\0", 1), std::string("ab\0c", 4), 3},
	    {"c", "abc", 3},
	    {"bc", "abc", 2},
	    {"cd", "abc", 0},
	    {"Zeile", "K Zeile 12", 3},
	    {"x", Full, 1},
	    {"xy", Full, 0},
	    {"abcde", std::string(250, 'a') + "abcde", 251},
	};
	for (const FindCase &c : cases)
		EXPECT_EQ(FindText(T(c.Pattern), T(c.Text)), c.Expected)
		    << "'" << c.Pattern << "' in '" << c.Text << "'";
}

struct CopyCase {
	std::string Text;
	int Start, Count;
	std::string Expected;
};

TEST(CopyText, Table)
{
	const CopyCase cases[] = {
	    {"ABCDE", 2, 3, "BCD"},
	    {"ABCDE", 0, 2, "AB"},
	    {"ABCDE", -5, 2, "AB"},
	    {"ABCDE", 5, 9, "E"},
	    {"ABCDE", 6, 1, ""},
	    {"ABCDE", 1, 0, ""},
	    {"ABCDE", 1, -1, ""},
	    {"ABCDE", 300, 1, ""},
	    {"", 1, 5, ""},
	    {FullNumbered, 255, 1, FullNumbered.substr(254)},
	    {FullNumbered, 1, 300, FullNumbered},
	    {FullNumbered, -32768, 32767, FullNumbered},
	};
	for (const CopyCase &c : cases) {
		BoundedText text = T(c.Text);
		EXPECT_EQ(
		    S(CopyText(text, static_cast<std::int16_t>(c.Start), static_cast<std::int16_t>(c.Count))),
		    c.Expected)
		    << "from " << c.Start << " for " << c.Count;
		EXPECT_EQ(S(text), c.Text);
	}
}

TEST(DeleteText, Table)
{
	const CopyCase cases[] = {
	    {"ABCDE", 2, 2, "ADE"},
	    {"ABCDE", 4, 300, "ABC"},
	    {"ABCDE", 1, 5, ""},
	    {"ABCDE", 5, 1, "ABCD"},
	    {"ABCDE", 2, 0, "ABCDE"},
	    {"ABCDE", 2, -3, "ABCDE"},
	    {"ABCDE", 0, 2, "ABCDE"},
	    {"ABCDE", -1, 2, "ABCDE"},
	    {"ABCDE", 6, 1, "ABCDE"},
	    {"A", 1, 1, ""},
	    {FullNumbered, 1, 32767, ""},
	    {FullNumbered, 2, 253, FullNumbered.substr(0, 1) + FullNumbered.substr(254)},
	};
	for (const CopyCase &c : cases) {
		BoundedText text = T(c.Text);
		DeleteText(text, static_cast<std::int16_t>(c.Start), static_cast<std::int16_t>(c.Count));
		EXPECT_EQ(S(text), c.Expected) << "'" << c.Text << "' from " << c.Start << " for " << c.Count;
	}
}

TEST(DeleteText, OnlyByteGoneLeavesNoFirstByte)
{
	BoundedText text = T(" ");
	DeleteText(text, 1, 1);
	EXPECT_EQ(TextLength(text), 0);
	EXPECT_FALSE(ByteIs(text, 1, ' '));
	EXPECT_FALSE(ByteIs(text, 1, 0));
}

struct AppendCase {
	std::string First, Second, Expected;
};

TEST(AppendText, Table)
{
	const AppendCase cases[] = {
	    {"ab", "cd", "abcd"}, {"", "", ""},
	    {"", "cd", "cd"},     {std::string(250, 'a'), "0123456789", std::string(250, 'a') + "01234"},
	    {Full, "more", Full}, {std::string(254, 'a'), "bc", std::string(254, 'a') + "b"},
	};
	for (const AppendCase &c : cases)
		EXPECT_EQ(S(AppendText(T(c.First), T(c.Second))), c.Expected);
}

TEST(StripBlanks, Table)
{
	const AppendCase cases[] = {
	    {" a\tb ", "", "ab"},
	    {"\r\n\f\v", "", "\r\n\f\v"},
	    {std::string("a\0 b", 4), "", std::string("a\0b", 3)},
	    {" \t \t", "", ""},
	    {"", "", ""},
	    {"my file.asm\t", "", "myfile.asm"},
	};
	for (const AppendCase &c : cases) {
		BoundedText text = T(c.First);
		StripBlanks(text);
		EXPECT_EQ(S(text), c.Expected);
	}
}

TEST(ByteIs, LooksOnlyInsideTheText)
{
	BoundedText text = T("ab");
	text.Bytes[2] = ' '; // a stale slot past the end is not part of the value
	EXPECT_TRUE(ByteIs(text, 1, 'a'));
	EXPECT_TRUE(ByteIs(text, 2, 'b'));
	EXPECT_FALSE(ByteIs(text, 3, ' '));
	EXPECT_FALSE(ByteIs(text, 0, 'a'));
	EXPECT_FALSE(ByteIs(text, -1, 'a'));
}

TEST(Assignment, KeepsAllBytes)
{
	BoundedText source = T(FullNumbered);
	BoundedText target = T("old");
	target = source;
	EXPECT_EQ(S(target), FullNumbered);
}
