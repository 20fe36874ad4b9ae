// SPDX-License-Identifier: MIT
// Diagnostic lines: "FILE : KIND text Zeile NUMBER [EXTRA] : MESSAGE".
//
// The fields are cut from the front, one after another. Cutting a field off
// the front of CurrentLine and searching what is left gives the same bytes as
// searching CurrentLine from the position where the rest begins, so the parse
// keeps that position (rest) and leaves the line as it was read: the file
// name, the kind, the number and the message are runs of CurrentLine, and
// only a file name with blanks in it and a kind that gains an extra text are
// built as texts of their own. The file
// record goes out as soon as the name is cut off, before the number is looked
// at; the message follows only when the number converts. Lines that lack a
// part of the usual form come out as the text operations' rules for
// out-of-range starts and counts make them, and no other way.
#include "filter/diagnostic_parser.h"

#include "filter/driver.h"
#include "filter/line_events.h"
#include "filter/termination.h"
#include "filter/text_to_int32.h"
#include "stream/record_writer.h"
#include "text/byte_scan.h"

#include <bit>
#include <cstring>

static constexpr BoundedText FieldSeparator = MakeText(" : ");
static constexpr BoundedText LineKeyword = MakeText("Zeile");
static constexpr BoundedText ExtraOpen = MakeText(" (");
static constexpr BoundedText ExtraClose = MakeText(")");

// When "Zeile" is missing, this many bytes behind the kind's space go instead.
static constexpr int BytesLostWithoutKeyword = 4;

static BoundedText DiagFileName;
static BoundedText KindText;
static std::uint16_t LineNumber;

// The run of CurrentLine from position start, length bytes long.
static TextSpan LineRun(int start, int length)
{
	return TextSpan{CurrentLine.Bytes + (start - 1), length};
}

// Whether the three bytes from bytes on are " : ". They are read as one
// number of four bytes, the fourth (in the line or the room behind it, which
// the reader keeps) masked out.
static bool StartsWithSeparator(const std::uint8_t *bytes)
{
	constexpr bool little = std::endian::native == std::endian::little;
	constexpr std::uint32_t separator = little ? 0x00203A20u : 0x203A2000u;
	constexpr std::uint32_t mask = little ? 0x00FFFFFFu : 0xFFFFFF00u;
	std::uint32_t word;
	std::memcpy(&word, bytes, sizeof word);
	return (word & mask) == separator;
}

// The position of the first " : ", or 0, and the file field in front of it
// without its blanks. A separator begins with a blank, so when the line's
// first blank begins one, as on most lines, it is the first separator and
// the field holds no blank: one scan finds both, and the name is the field
// as it stands. Otherwise the separator is searched for, and the name is a
// copy of the field stripped of its blanks, in DiagFileName.
static int FindFileName(TextSpan &name)
{
	const std::uint8_t *bytes = CurrentLine.Bytes;
	const int blank = FindEitherByte(bytes, CurrentLine.Length, ' ', '\t');
	if (blank + 2 < CurrentLine.Length && StartsWithSeparator(bytes + blank)) {
		name = LineRun(1, blank);
		return blank + 1;
	}
	const int separator = FindTextFrom(FieldSeparator, CurrentLine, 1);
	if (separator != 0) {
		CopyWithoutBlanks(DiagFileName, CurrentLine, 1, separator - 1);
		name = SpanOf(DiagFileName);
	}
	return separator;
}

void ParseDiagnosticLine()
{
	const int lineEnd = CurrentLine.Length + 1; // the position past the last byte
	TextSpan name;
	int separator = FindFileName(name);
	if (separator == 0) {
		NoteLineVerdict(LineVerdict::NoSeparator, CurrentLine);
		return;
	}
	EmitFileRecord(name);
	CheckIo(SiteFileRecord);
	int rest = separator + TextLength(FieldSeparator);

	// The kind runs to the first space, which goes with it. With no space at
	// all the kind is empty and nothing goes; such a line holds no second
	// separator either, and the number below does not convert. The space is
	// one byte, so a scan for it is the search for the text " ".
	const int kindStart = rest;
	const int left = lineEnd - kindStart;
	const int space =
	    left > 0 ? FindEitherByte(CurrentLine.Bytes + (kindStart - 1), left, ' ', ' ') : left;
	TextSpan kind = LineRun(kindStart, 0);
	if (space < left) {
		kind = LineRun(kindStart, space);
		rest = kindStart + space + 1;
	}

	// Everything up to and including "Zeile" goes; without it, four bytes, or
	// as many as are left.
	const int keyword = FindTextFrom(LineKeyword, CurrentLine, rest);
	if (keyword != 0) {
		rest = keyword + TextLength(LineKeyword);
	} else {
		NoteLineKeywordMissing();
		rest = rest + BytesLostWithoutKeyword < lineEnd ? rest + BytesLostWithoutKeyword : lineEnd;
	}
	// A line whose number does not convert gives its file record alone; the
	// listener is told its words behind the file field, which the stream
	// has no room for.
	const TextSpan words = LineRun(kindStart, lineEnd - kindStart);

	// The number field runs to the next separator; without one it is empty.
	separator = FindTextFrom(FieldSeparator, CurrentLine, rest);
	if (separator == 0) {
		NoteDiagnosticVerdict(LineVerdict::NumberRejected, name, LineRun(rest, 0), 0, TextSpan{},
		                      words);
		return;
	}
	// Leading spaces go, a few bytes, by a direct loop; the number then runs
	// to its first space. The separator begins with a space, so the number
	// ends there at the latest, and a field without a space of its own ends
	// at the separator.
	int numberStart = rest;
	while (numberStart < separator && CurrentLine.Bytes[numberStart - 1] == ' ')
		++numberStart;
	const int numberEnd = numberStart + FindEitherByte(CurrentLine.Bytes + (numberStart - 1),
	                                                   separator - numberStart + 1, ' ', ' ');
	if (numberEnd < separator) {
		// Text behind that space joins the kind in parentheses, appended
		// piece by piece and cut at 255 as the chain of appends is.
		KindText.Length = 0;
		AppendPart(KindText, CurrentLine, kindStart, kind.Length);
		AppendPart(KindText, SpanOf(ExtraOpen), 1, TextLength(ExtraOpen));
		AppendPart(KindText, CurrentLine, numberEnd + 1, separator - numberEnd - 1);
		AppendPart(KindText, SpanOf(ExtraClose), 1, TextLength(ExtraClose));
		kind = SpanOf(KindText);
	}
	const TextSpan number = LineRun(numberStart, numberEnd - numberStart);

	std::int32_t value;
	if (!TextToInt32ReadingAhead(number.Bytes, number.Length, value)) {
		NoteDiagnosticVerdict(LineVerdict::NumberRejected, name, number, 0, TextSpan{}, words);
		return;
	}
	LineNumber = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
	const int messageStart = separator + TextLength(FieldSeparator);
	const TextSpan message = LineRun(messageStart, lineEnd - messageStart);
	EmitDiagnosticMessage(LineNumber, kind, message);
	CheckIo(SiteDiagnosticMessage);
	NoteDiagnosticVerdict(LineVerdict::Diagnostic, name, number, LineNumber, kind, message);
}
