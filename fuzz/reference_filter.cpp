// SPDX-License-Identifier: MIT
// The reference filter: each rule as literally as it reads, no shortcuts.
#include "reference_filter.h"

#include "filter/text_to_int32.h"
#include "text/bounded_text.h"

namespace
{

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t EndOfFile = 0x1A;

// FindText: every candidate from the lowest, each compared byte by byte.
int Find(const BoundedText &pattern, const BoundedText &text)
{
	if (pattern.Length == 0 || pattern.Length > text.Length)
		return 0;
	for (int candidate = 1; candidate <= text.Length - pattern.Length + 1; ++candidate) {
		bool match = true;
		for (int k = 0; k < pattern.Length; ++k)
			if (text.Bytes[candidate - 1 + k] != pattern.Bytes[k])
				match = false;
		if (match)
			return candidate;
	}
	return 0;
}

// CopyText, rule by rule.
BoundedText Copy(const BoundedText &text, int start, int count)
{
	BoundedText result{};
	if (start <= 0)
		start = 1;
	if (start > text.Length)
		return result;
	if (count < 0)
		count = 0;
	for (int i = start; i <= text.Length && result.Length < count; ++i)
		result.Bytes[result.Length++] = text.Bytes[i - 1];
	return result;
}

// AppendText: the first text, then the second byte by byte while there is
// room.
BoundedText Append(const BoundedText &first, const BoundedText &second)
{
	BoundedText result = first;
	for (int i = 0; i < second.Length && result.Length < TextCapacity; ++i)
		result.Bytes[result.Length++] = second.Bytes[i];
	return result;
}

// DeleteText: the copy before start followed by the copy from start + count.
void Delete(BoundedText &text, int start, int count)
{
	if (count <= 0 || start <= 0 || start > text.Length)
		return;
	if (count > 255)
		count = 255;
	text = Append(Copy(text, 1, start - 1), Copy(text, start + count, 255));
}

// StripBlanks: find a space, else a tab, delete it, and again.
void Strip(BoundedText &text)
{
	static const BoundedText space = MakeText(" ");
	static const BoundedText tab = MakeText("\t");
	for (;;) {
		int p = Find(space, text);
		if (p == 0)
			p = Find(tab, text);
		if (p == 0)
			return;
		Delete(text, p, 1);
	}
}

bool FirstByteIs(const BoundedText &text, std::uint8_t value)
{
	return text.Length >= 1 && text.Bytes[0] == value;
}

// The bytes of a text in a field, a zero byte written as a space.
void PutTextBytes(std::string &out, const BoundedText &text)
{
	for (int i = 0; i < text.Length; ++i)
		out += text.Bytes[i] == 0 ? ' ' : static_cast<char>(text.Bytes[i]);
}

void PutFileRecord(std::string &out, const BoundedText &name)
{
	out += '\0';
	PutTextBytes(out, name);
	out += '\0';
}

// A message record whose text is first, or first, " : " and second.
void PutMessageRecord(std::string &out, std::uint16_t line, std::uint16_t column, const BoundedText &first,
                      const BoundedText *second)
{
	out += '\x01';
	out += static_cast<char>(line & 0xFF);
	out += static_cast<char>(line >> 8);
	out += static_cast<char>(column & 0xFF);
	out += static_cast<char>(column >> 8);
	PutTextBytes(out, first);
	if (second != nullptr) {
		out += " : ";
		PutTextBytes(out, *second);
	}
	out += '\0';
}

// The parser's seventeen steps on CurrentLine.
void ParseDiagnostic(std::string &out, BoundedText line)
{
	const BoundedText separator = MakeText(" : ");
	const BoundedText space = MakeText(" ");
	int p = Find(separator, line);
	if (p == 0)
		return;
	BoundedText fileName = Copy(line, 1, p - 1);
	Delete(line, 1, p + 2);
	Strip(fileName);
	PutFileRecord(out, fileName);
	p = Find(space, line);
	BoundedText kind = Copy(line, 1, p - 1);
	Delete(line, 1, p);
	p = Find(MakeText("Zeile"), line);
	Delete(line, 1, p + 4);
	p = Find(separator, line);
	BoundedText number = Copy(line, 1, p - 1);
	Delete(line, 1, p + 2);
	while (FirstByteIs(number, ' '))
		Delete(number, 1, 1);
	p = Find(space, number);
	if (p != 0) {
		kind = Append(Append(Append(kind, MakeText(" (")), Copy(number, p + 1, number.Length - p)),
		              MakeText(")"));
		number = Copy(number, 1, p - 1);
	}
	std::int32_t value;
	if (!TextToInt32(number, value))
		return;
	PutMessageRecord(out, static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu), 256,
	                 kind, &line);
}

} // namespace

std::string ReferenceStream(const std::uint8_t *input, std::size_t size)
{
	static const BoundedText mainFileKeyword = MakeText("Assembliere");
	static const BoundedText summaryStart = MakeText("Assemblierzeit");
	static const BoundedText summaryEnd = MakeText("Restspeicher");
	std::string out("BI#PIP#OK", 9);
	out += '\0';
	BoundedText mainFileName{};
	bool summaryActive = false;
	std::size_t next = 0;
	while (next < size && input[next] != EndOfFile) {
		// One line: its first 255 bytes, up to a CR or 0x1A; the rest of it
		// and the CR, with an LF right behind that CR, are consumed.
		BoundedText line{};
		while (next < size && input[next] != CarriageReturn && input[next] != EndOfFile) {
			if (line.Length < TextCapacity)
				line.Bytes[line.Length++] = input[next];
			++next;
		}
		if (next < size && input[next] == CarriageReturn) {
			++next;
			if (next < size && input[next] == LineFeed)
				++next;
		}

		if (line.Length == 0)
			continue;
		if (Find(mainFileKeyword, line) == 1) {
			Delete(line, 1, 12);
			Strip(line);
			mainFileName = line;
		} else if (Find(summaryStart, line) != 0) {
			PutFileRecord(out, mainFileName);
			PutMessageRecord(out, 1, 1, line, nullptr);
			summaryActive = true;
		} else if (summaryActive) {
			PutFileRecord(out, mainFileName);
			PutMessageRecord(out, 1, 1, line, nullptr);
			summaryActive = Find(summaryEnd, line) == 0;
		} else if (!FirstByteIs(line, ' ')) {
			ParseDiagnostic(out, line);
		}
	}
	out += '\x7F';
	return out;
}
