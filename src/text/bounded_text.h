// SPDX-License-Identifier: MIT
// A text of at most 255 arbitrary bytes, held as a fixed-size value.
//
// Positions count from 1. Every operation accepts any start and count:
// out-of-range values are moved into range or make the call do nothing, and a
// result longer than 255 bytes keeps its first 255 bytes. No operation reads
// or writes outside the slots and the slack behind them (AppendPart alone
// writes into the slack, whose bytes are no part of the text), and none
// allocates.
#pragma once

#include "text/byte_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr int TextCapacity = 255;

// The slots behind the 255 hold no part of the text: they are the room the
// byte scan may read behind a text's last byte (byte_scan.h).
struct BoundedText {
	std::uint8_t Length;
	std::uint8_t Bytes[TextCapacity + ScanSlack];
};

// A run of bytes read as a text without being copied: a part of a text, or a
// line where the reader holds it. Whoever makes one keeps ScanSlack readable
// bytes behind it, as BoundedText does, so that it can be searched.
struct TextSpan {
	const std::uint8_t *Bytes;
	int Length;
};

// The whole of a text as a span.
inline TextSpan SpanOf(const BoundedText &text)
{
	return TextSpan{text.Bytes, text.Length};
}

// The number of bytes in the text.
inline int TextLength(const BoundedText &text)
{
	return text.Length;
}

// Whether the byte at position equals value; false beyond the text's end.
inline bool ByteIs(const BoundedText &text, std::int16_t position, std::uint8_t value)
{
	return position >= 1 && position <= text.Length && text.Bytes[position - 1] == value;
}

// A text holding the given bytes, cut at 255; for keywords and fixed pieces.
constexpr BoundedText MakeText(std::string_view bytes)
{
	BoundedText text{};
	for (char c : bytes) {
		if (text.Length == TextCapacity)
			break;
		text.Bytes[text.Length++] = static_cast<std::uint8_t>(c);
	}
	return text;
}

std::int16_t FindText(const BoundedText &pattern, const BoundedText &text);
BoundedText CopyText(const BoundedText &text, std::int16_t start, std::int16_t count);
void DeleteText(BoundedText &text, std::int16_t start, std::int16_t count);
BoundedText AppendText(const BoundedText &first, const BoundedText &second);
void StripBlanks(BoundedText &text);

// The same results as short chains of the operations above, worked on
// positions in a span instead of on copies of a text, for the line handling
// that runs once per input line. A span's positions count from 1 as a text's
// do.

// Whether the m bytes (1 or more) from a on equal those from b on. Up to 8
// are compared as one number of 8 bytes, read from each run and from the
// room behind it that a span and a text's slots keep, with the bits of the
// bytes behind the runs masked out; more one by one, which ends at the
// first byte that differs.
inline bool SameBytes(const std::uint8_t *a, const std::uint8_t *b, int m)
{
	if (m > 8) {
		int k = 0;
		while (k < m && a[k] == b[k])
			++k;
		return k == m;
	}
	std::uint64_t x;
	std::uint64_t y;
	std::memcpy(&x, a, sizeof x);
	std::memcpy(&y, b, sizeof y);
	const std::uint64_t kept = m == 8 ? ~std::uint64_t{0}
	                           : std::endian::native == std::endian::little
	                               ? (std::uint64_t{1} << (8 * m)) - 1
	                               : ~(~std::uint64_t{0} >> (8 * m));
	return ((x ^ y) & kept) == 0;
}

// Where an anchored search of pattern in text looks: start is made at least
// 1, and the answer is the place past the last candidate's anchor, or 0 when
// no candidate fits (the pattern is empty or longer than what is left).
inline int AnchoredSearchEnd(const BoundedText &pattern, TextSpan text, int &start, int anchor)
{
	if (start < 1)
		start = 1;
	if (pattern.Length == 0 || start - 1 + pattern.Length > text.Length)
		return 0;
	return (text.Length - pattern.Length) + anchor + 1;
}

// FindText on what is left of text once its first start - 1 bytes are
// deleted, given as a position in the whole text: the first occurrence that
// begins at start or later, or 0. A start of 0 or less counts as 1.
//
// Every candidate position from start on is tried in turn, so an occurrence
// that overlaps a failed partial match is still found. Rather than trying
// each one, the scan looks for one fixed byte of the pattern, the one at
// index anchor (0 to its length - 1), and compares the whole pattern at the
// candidate each hit belongs to. Any byte of the pattern serves: every
// occurrence holds it at that index, and hits come in the order of their
// candidates, so the first candidate that matches is the leftmost occurrence,
// the same answer as trying each candidate in turn. A hit whose candidate
// would begin before start or run past the text's end is never looked at, as
// the scan covers only the anchors of candidates inside those bounds. The
// caller picks the byte that is rarest in the lines it searches.
inline int FindTextAnchored(const BoundedText &pattern, TextSpan text, int start, int anchor)
{
	const int end = AnchoredSearchEnd(pattern, text, start, anchor);
	if (end == 0)
		return 0;
	const int m = pattern.Length;
	const std::uint8_t key = pattern.Bytes[anchor];
	int at = (start - 1) + anchor; // where the next hit may lie
	for (;;) {
		at += FindEitherByte(text.Bytes + at, end - at, key, key);
		if (at >= end)
			return 0;
		if (SameBytes(text.Bytes + (at - anchor), pattern.Bytes, m))
			return at - anchor + 1;
		if (++at == end)
			return 0;
	}
}

// FindTextAnchored for a search over a whole line, where the anchor's byte
// may stand several times: the anchors of 32 candidates are marked at once,
// and the candidates of the marks are compared in turn before the next 32 are
// marked, so that a hit that fails costs its comparison and no new scan.
inline int FindTextAnchoredWide(const BoundedText &pattern, TextSpan text, int start, int anchor)
{
	const int end = AnchoredSearchEnd(pattern, text, start, anchor);
	if (end == 0)
		return 0;
	const int m = pattern.Length;
	const std::uint8_t key = pattern.Bytes[anchor];
	for (int at = (start - 1) + anchor; at < end; at += 32) {
		std::uint32_t hits = MarkByte32(text.Bytes + at, key);
		if (end - at < 32)
			hits &= (std::uint32_t{1} << (end - at)) - 1;
		for (; hits != 0; hits &= hits - 1) {
			const int hit = at + std::countr_zero(hits);
			const std::uint8_t *candidate = text.Bytes + (hit - anchor);
			int k = 0;
			while (k < m && candidate[k] == pattern.Bytes[k])
				++k;
			if (k == m)
				return hit - anchor + 1;
		}
	}
	return 0;
}

// FindTextAnchored on the pattern's first byte that is not a space (its first
// byte when all are): spaces are the commonest byte of a line.
inline int FindTextFrom(const BoundedText &pattern, TextSpan text, int start)
{
	int anchor = 0;
	while (anchor < pattern.Length - 1 && pattern.Bytes[anchor] == ' ')
		++anchor;
	return FindTextAnchored(pattern, text, start, anchor);
}

// Whether FindText(pattern, text) gives 1, that is, whether the text begins
// with the pattern. An empty pattern is never found, so it gives false.
bool FoundAtStart(const BoundedText &pattern, TextSpan text);

// target := CopyText(source, start, count), then StripBlanks(target).
void CopyWithoutBlanks(BoundedText &target, TextSpan source, int start, int count);

// target := AppendText(target, CopyText(source, start, count)). It may read
// up to 15 bytes behind the run it copies, and write as many behind the
// target's new end, into its slack.
void AppendPart(BoundedText &target, TextSpan source, int start, int count);
