// SPDX-License-Identifier: MIT
// The operations on bounded texts. Each one is a direct scan or copy over the
// 255 slots or over a span; the rules for starts and counts out of range are
// what the line handling relies on at its edges, so they are kept exactly.
#include "text/bounded_text.h"

#include <cstring>

// The position of the first occurrence of pattern in text, or 0. An empty
// pattern is never found.
std::int16_t FindText(const BoundedText &pattern, const BoundedText &text)
{
	return static_cast<std::int16_t>(FindTextFrom(pattern, SpanOf(text), 1));
}

// The leftmost occurrence is at position 1 exactly when the text begins with
// the pattern, so one comparison at the start replaces the search.
bool FoundAtStart(const BoundedText &pattern, TextSpan text)
{
	const int m = pattern.Length;
	return m != 0 && m <= text.Length && text.Bytes[0] == pattern.Bytes[0] &&
	       std::memcmp(pattern.Bytes, text.Bytes, static_cast<std::size_t>(m)) == 0;
}

// The run of at most count bytes from position start on. A start of 0 or less
// counts as 1 without shortening the count; a start past the end or a count
// below 1 gives the empty text.
BoundedText CopyText(const BoundedText &text, std::int16_t start, std::int16_t count)
{
	BoundedText result;
	result.Length = 0;
	if (start < 1)
		start = 1;
	if (start > text.Length || count < 1)
		return result;
	int available = text.Length - start + 1;
	int taken = count < available ? count : available;
	std::memcpy(result.Bytes, text.Bytes + start - 1, static_cast<std::size_t>(taken));
	result.Length = static_cast<std::uint8_t>(taken);
	return result;
}

// Removes count bytes from position start on, or all bytes to the end where
// fewer remain. Unlike CopyText, a start of 0 or less does nothing.
void DeleteText(BoundedText &text, std::int16_t start, std::int16_t count)
{
	if (count < 1 || start < 1 || start > text.Length)
		return;
	int available = text.Length - start + 1;
	if (count >= available) {
		text.Length = static_cast<std::uint8_t>(start - 1);
		return;
	}
	int keep = available - count;
	std::memmove(text.Bytes + start - 1, text.Bytes + start - 1 + count, static_cast<std::size_t>(keep));
	text.Length = static_cast<std::uint8_t>(text.Length - count);
}

// The first text followed by as much of the second as fits in 255 bytes.
BoundedText AppendText(const BoundedText &first, const BoundedText &second)
{
	BoundedText result = first;
	int room = TextCapacity - first.Length;
	int taken = second.Length < room ? second.Length : room;
	std::memcpy(result.Bytes + first.Length, second.Bytes, static_cast<std::size_t>(taken));
	result.Length = static_cast<std::uint8_t>(first.Length + taken);
	return result;
}

// Removes every space and every tab, wherever they stand; the order in which
// they go does not show, so one pass does it.
void StripBlanks(BoundedText &text)
{
	int kept = 0;
	for (int i = 0; i < text.Length; ++i) {
		std::uint8_t b = text.Bytes[i];
		if (b != ' ' && b != '\t')
			text.Bytes[kept++] = b;
	}
	text.Length = static_cast<std::uint8_t>(kept);
}

// The run CopyText would give, copied into the target, then stripped; most
// names hold no blank, so the strip runs only when the scan finds one.
void CopyWithoutBlanks(BoundedText &target, TextSpan source, int start, int count)
{
	if (start < 1)
		start = 1;
	int available = source.Length - start + 1;
	int taken = count < available ? count : available;
	if (taken <= 0) {
		target.Length = 0;
		return;
	}
	std::memmove(target.Bytes, source.Bytes + (start - 1), static_cast<std::size_t>(taken));
	target.Length = static_cast<std::uint8_t>(taken);
	if (FindEitherByte(target.Bytes, taken, ' ', '\t') < taken)
		StripBlanks(target);
}

// The run CopyText would give, appended in place: the target keeps its bytes
// and takes as much of the run as fits in 255, as AppendText does. The runs
// are a few bytes long, so they are copied 16 bytes a step through a local
// copy of each step rather than by a call: the last step reads and writes
// up to 15 bytes behind the runs, into the room a span and a text's slots
// keep there. The run lies in front of the target's end when it is a part
// of the target itself, so no step reads a byte of the run that an earlier
// step wrote.
void AppendPart(BoundedText &target, TextSpan source, int start, int count)
{
	if (start < 1)
		start = 1;
	int available = source.Length - start + 1;
	int room = TextCapacity - target.Length;
	int taken = count < available ? count : available;
	taken = taken < room ? taken : room;
	if (taken <= 0)
		return;
	const std::uint8_t *from = source.Bytes + (start - 1);
	std::uint8_t *to = target.Bytes + target.Length;
	for (int k = 0; k < taken; k += 16) {
		std::uint8_t step[16];
		std::memcpy(step, from + k, sizeof step);
		std::memcpy(to + k, step, sizeof step);
	}
	target.Length = static_cast<std::uint8_t>(target.Length + taken);
}
