// SPDX-License-Identifier: MIT
// The text operations at their boundaries: starts and counts out of range,
// the 255-byte cut, and bytes that other code might treat specially.
#include "text/bounded_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The searches below run on texts made here, whose slots and slack
// MakeText fills; GCC follows the byte scan's 32-byte steps into that slack
// (text/byte_scan.h) on paths that the run's length rules out, and, with
// -O3, takes the slack of a text made in place for unset: it warns of reads
// that never happen, or of bytes that are set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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

// The search the way its rule reads: every candidate, byte by byte.
static int NaiveFind(const std::string &pattern, const std::string &text)
{
	if (pattern.empty() || pattern.size() > text.size())
		return 0;
	for (size_t c = 0; c + pattern.size() <= text.size(); ++c)
		if (text.compare(c, pattern.size(), pattern) == 0)
			return static_cast<int>(c) + 1;
	return 0;
}

// Every text of up to 7 bytes over space, colon and 'a'.
static std::vector<std::string> SmallTexts(size_t longest)
{
	std::vector<std::string> all = {""};
	for (size_t i = 0; all[i].size() < longest; ++i)
		for (char c : {' ', ':', 'a'})
			all.push_back(all[i] + c);
	return all;
}

// FindText and FindTextFrom skip to the pattern's first byte that is not a
// space, FindTextAnchored to any byte of it; every pattern and text over a
// small alphabet, from every start and with every anchor, gives what the
// plain search gives on the text with its front deleted.
TEST(FindTextFrom, AgreesWithThePlainSearchEverywhere)
{
	const std::vector<std::string> texts = SmallTexts(7);
	const std::vector<std::string> patterns = SmallTexts(3);
	for (const std::string &text : texts) {
		for (const std::string &pattern : patterns) {
			ASSERT_EQ(FindText(T(pattern), T(text)), NaiveFind(pattern, text))
			    << "'" << pattern << "' in '" << text << "'";
			for (int start = -1; start <= static_cast<int>(text.size()) + 2; ++start) {
				const size_t skip = start > 1 ? static_cast<size_t>(start - 1) : 0;
				const int inRest =
				    skip <= text.size() ? NaiveFind(pattern, text.substr(skip)) : 0;
				const int expected = inRest == 0 ? 0 : inRest + static_cast<int>(skip);
				ASSERT_EQ(FindTextFrom(T(pattern), SpanOf(T(text)), start), expected)
				    << "'" << pattern << "' in '" << text << "' from " << start;
				for (int anchor = 0; anchor < static_cast<int>(pattern.size()); ++anchor)
					ASSERT_EQ(
					    FindTextAnchored(T(pattern), SpanOf(T(text)), start, anchor),
					    expected)
					    << "'" << pattern << "' in '" << text << "' from " << start
					    << " anchored at " << anchor;
			}
		}
	}
}

// FindTextAnchoredWide gives what FindTextAnchored gives: on the small texts
// above, and on lines of up to 100 bytes with the anchor's byte in one to
// three places, the pattern in some of them, near the window edges of 32 and
// at the end, from starts around them.
TEST(FindTextAnchoredWide, AgreesWithFindTextAnchored)
{
	const std::vector<std::string> texts = SmallTexts(7);
	const std::vector<std::string> patterns = SmallTexts(3);
	for (const std::string &text : texts)
		for (const std::string &pattern : patterns)
			for (int start = -1; start <= static_cast<int>(text.size()) + 2; ++start)
				for (int anchor = 0; anchor < static_cast<int>(pattern.size()); ++anchor)
					ASSERT_EQ(
					    FindTextAnchoredWide(T(pattern), SpanOf(T(text)), start, anchor),
					    FindTextAnchored(T(pattern), SpanOf(T(text)), start, anchor))
					    << "'" << pattern << "' in '" << text << "' from " << start;
	const std::string keyword = "Assemblierzeit";
	for (int length = 0; length <= 100; ++length) {
		for (int first = 0; first < length; ++first) {
			std::string line(static_cast<size_t>(length), 'x');
			line[static_cast<size_t>(first)] = 'z';
			line[static_cast<size_t>((first * 7 + 3) % length)] = 'z';
			if (first + keyword.size() <= line.size() && first % 3 == 0)
				line.replace(static_cast<size_t>(first), keyword.size(), keyword);
			line[static_cast<size_t>((first * 13 + 5) % length)] = 'z';
			for (int start : {1, 2, first - 11, first - 10, first + 1, 33, 40})
				for (int anchor : {0, 10, 13})
					ASSERT_EQ(
					    FindTextAnchoredWide(T(keyword), SpanOf(T(line)), start, anchor),
					    FindTextAnchored(T(keyword), SpanOf(T(line)), start, anchor))
					    << "'" << line << "' from " << start << " anchored at " << anchor;
		}
	}
}

TEST(FindTextFrom, AtTheEndOfAFullText)
{
	const std::string full = std::string(252, 'x') + " : ";
	EXPECT_EQ(FindTextFrom(T(" : "), SpanOf(T(full)), 1), 253);
	EXPECT_EQ(FindTextFrom(T(" : "), SpanOf(T(full)), 253), 253);
	EXPECT_EQ(FindTextFrom(T(" : "), SpanOf(T(full)), 254), 0);
	EXPECT_EQ(FindTextFrom(T(" "), SpanOf(T(full)), 255), 255);
	EXPECT_EQ(FindTextFrom(T(" "), SpanOf(T(full)), 256), 0);
	EXPECT_EQ(FindTextFrom(T("x"), SpanOf(T(full)), 300), 0);
	EXPECT_EQ(FindTextFrom(T(FullNumbered), SpanOf(T(FullNumbered)), 1), 1);
	EXPECT_EQ(FindTextFrom(T(FullNumbered), SpanOf(T(FullNumbered)), 2), 0);
	EXPECT_EQ(FindTextAnchored(T(FullNumbered), SpanOf(T(FullNumbered)), 1, 254), 1);
	EXPECT_EQ(FindTextAnchored(T(" : "), SpanOf(T(full)), 253, 2), 253);
	EXPECT_EQ(FindTextAnchored(T(" : "), SpanOf(T(full)), 254, 2), 0);
}

TEST(FoundAtStart, IsFindTextGivingOne)
{
	const std::vector<std::string> texts = SmallTexts(4);
	for (const std::string &text : texts)
		for (const std::string &pattern : texts)
			ASSERT_EQ(FoundAtStart(T(pattern), SpanOf(T(text))),
			          FindText(T(pattern), T(text)) == 1)
			    << "'" << pattern << "' in '" << text << "'";
	EXPECT_TRUE(FoundAtStart(T(FullNumbered), SpanOf(T(FullNumbered))));
	EXPECT_FALSE(FoundAtStart(T(""), SpanOf(T(""))));
}

// CopyWithoutBlanks against CopyText followed by StripBlanks, AppendPart
// against AppendText of a CopyText, for starts and counts in and out of range
// and at the 255-byte cut.
TEST(CopyWithoutBlanks, IsCopyThenStrip)
{
	const std::string blanky = " a\tb  c\t\t" + std::string(240, 'd') + " e\tf";
	for (const std::string &source :
	     {std::string("ab c\td"), std::string(" \t "), std::string(), blanky}) {
		for (int start : {-5, 0, 1, 2, 3, 5, 6, 7, 254, 255, 256}) {
			for (int count : {-1, 0, 1, 2, 4, 9, 254, 255, 300}) {
				BoundedText expected = CopyText(T(source), static_cast<std::int16_t>(start),
				                                static_cast<std::int16_t>(count));
				StripBlanks(expected);
				BoundedText target = T("stale bytes");
				CopyWithoutBlanks(target, SpanOf(T(source)), start, count);
				ASSERT_EQ(S(target), S(expected))
				    << "'" << source << "' from " << start << " for " << count;
			}
		}
	}
}

TEST(AppendPart, IsAppendOfACopy)
{
	for (const std::string &first :
	     {std::string(), std::string("K"), std::string(250, 'k'), std::string(254, 'k'), Full}) {
		for (int start : {-1, 0, 1, 3, 255, 256}) {
			for (int count : {-1, 0, 2, 10, 300}) {
				const BoundedText expected = AppendText(
				    T(first), CopyText(T(FullNumbered), static_cast<std::int16_t>(start),
				                       static_cast<std::int16_t>(count)));
				BoundedText target = T(first);
				AppendPart(target, SpanOf(T(FullNumbered)), start, count);
				ASSERT_EQ(S(target), S(expected))
				    << first.size() << " bytes, then from " << start << " for " << count;
			}
		}
	}
	// A part of the target appended to the target itself, from every start
	// and for counts of one to several 16-byte steps: the copy reads no
	// byte it has written.
	for (int length = 1; length <= 70; ++length) {
		std::string first;
		for (int k = 0; k < length; ++k)
			first += static_cast<char>('a' + k % 26);
		for (int start = 1; start <= length; ++start) {
			for (int count : {1, 15, 16, 17, 40, 300}) {
				const BoundedText expected =
				    AppendText(T(first), CopyText(T(first), static_cast<std::int16_t>(start),
				                                  static_cast<std::int16_t>(count)));
				BoundedText target = T(first);
				AppendPart(target, SpanOf(target), start, count);
				ASSERT_EQ(S(target), S(expected))
				    << length << " bytes, then from " << start << " for " << count;
			}
		}
	}
	// A chain cut at 255 as the appends are: kind, " (", extra, ")".
	BoundedText kind = T(std::string(200, 'k'));
	AppendPart(kind, SpanOf(T(" (")), 1, 2);
	AppendPart(kind, SpanOf(T(std::string(60, 'e'))), 1, 60);
	AppendPart(kind, SpanOf(T(")")), 1, 1);
	EXPECT_EQ(S(kind), std::string(200, 'k') + " (" + std::string(53, 'e'));
}
