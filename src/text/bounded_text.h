// A text of at most 255 arbitrary bytes, held as a fixed-size value.
//
// Positions count from 1. Every operation accepts any start and count:
// out-of-range values are moved into range or make the call do nothing, and a
// result longer than 255 bytes keeps its first 255 bytes. No operation reads
// or writes outside the 255 slots, and none allocates.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int TextCapacity = 255;

struct BoundedText {
	std::uint8_t Length;
	std::uint8_t Bytes[TextCapacity];
};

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
