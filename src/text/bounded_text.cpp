// The operations on bounded texts. Each one is a direct scan or copy over the
// 255 slots; the rules for starts and counts out of range are what the line
// handling relies on at its edges, so they are kept exactly.
#include "text/bounded_text.h"

#include <cstring>

// The position of the first occurrence of pattern in text, or 0. An empty
// pattern is never found. Every candidate position is tried in turn, so an
// occurrence that overlaps a failed partial match is still found.
std::int16_t FindText(const BoundedText &pattern, const BoundedText &text)
{
	const int m = pattern.Length;
	const int n = text.Length;
	if (m == 0 || m > n)
		return 0;
	const std::uint8_t first = pattern.Bytes[0];
	const std::uint8_t *at = text.Bytes;
	const std::uint8_t *last = text.Bytes + (n - m);
	while (at <= last) {
		const void *hit = std::memchr(at, first, static_cast<std::size_t>(last - at + 1));
		if (hit == nullptr)
			return 0;
		at = static_cast<const std::uint8_t *>(hit);
		int k = 1;
		while (k < m && at[k] == pattern.Bytes[k])
			++k;
		if (k == m)
			return static_cast<std::int16_t>(at - text.Bytes + 1);
		++at;
	}
	return 0;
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
