// SPDX-License-Identifier: MIT
// Encodes the records onto the output channel, one unit at a time: each is
// put together whole and then counts as stored (output_channel.h).
#include "stream/record_writer.h"

#include "stream/output_channel.h"

#include <cstring>

// Summary lines sit at line 1, column 1.
static constexpr std::uint8_t SummaryHead[] = {MessageRecord, 0x01, 0x00, 0x01, 0x00};

// Kind and message text are joined by " : ".
static constexpr std::uint8_t KindSeparator[] = {0x20, 0x3A, 0x20};

// Copies n fixed bytes into a unit and gives the place behind them.
static unsigned char *Place(unsigned char *to, const std::uint8_t *bytes, int n)
{
	std::memcpy(to, bytes, static_cast<std::size_t>(n));
	return to + n;
}

// Copies a text into a unit and gives the place behind it. A zero byte
// inside the text goes out as a space: the stream ends every text field with
// a zero byte and has no escape, so a zero from the input would end the field
// early and let the rest of the line be read as records. The copy may write
// behind the text, so the items of a unit go in one after another.
static unsigned char *PlaceText(unsigned char *to, TextSpan text)
{
	CopyTextBytes(to, text.Bytes, text.Length);
	return to + text.Length;
}

// Writes the opening signature as one unit.
void WriteSignature()
{
	if (unsigned char *to = BeginUnit()) {
		if (CloseUnit(Place(to, StreamSignature, sizeof StreamSignature))) {
			const UnitItem items[] = {{sizeof StreamSignature, false}};
			WriteOutPieces(to, items);
		}
	}
	EndUnit();
}

// Writes 00, the name, 00: the file of the message that follows.
void EmitFileRecord(TextSpan name)
{
	if (unsigned char *to = BeginUnit()) {
		unsigned char *at = to;
		*at++ = NewFileRecord;
		at = PlaceText(at, name);
		*at++ = 0x00;
		if (CloseUnit(at)) {
			const UnitItem items[] = {{1, false}, {name.Length, true}, {1, false}};
			WriteOutPieces(to, items);
		}
	}
	EndUnit();
}

// Writes a summary line as a message of fileName at line 1, column 1, behind
// its own file record.
void EmitSummaryMessage(TextSpan fileName, TextSpan lineText)
{
	EmitFileRecord(fileName);
	if (unsigned char *to = BeginUnit()) {
		unsigned char *at = Place(to, SummaryHead, sizeof SummaryHead);
		at = PlaceText(at, lineText);
		*at++ = 0x00;
		if (CloseUnit(at)) {
			const UnitItem items[] = {
			    {sizeof SummaryHead, false}, {lineText.Length, true}, {1, false}};
			WriteOutPieces(to, items);
		}
	}
	EndUnit();
}

// Writes a diagnostic at lineNumber, column 256; its text is the kind, " : "
// and the message, up to 513 bytes and never cut. Kind and message are runs
// of bytes, so that the parser can hand over parts of its line uncopied.
void EmitDiagnosticMessage(std::uint16_t lineNumber, TextSpan kind, TextSpan message)
{
	if (unsigned char *to = BeginUnit()) {
		const std::uint8_t head[] = {MessageRecord, static_cast<std::uint8_t>(lineNumber & 0xFF),
		                             static_cast<std::uint8_t>(lineNumber >> 8), 0x00, 0x01};
		unsigned char *at = Place(to, head, sizeof head);
		at = PlaceText(at, kind);
		at = Place(at, KindSeparator, sizeof KindSeparator);
		at = PlaceText(at, message);
		*at++ = 0x00;
		if (CloseUnit(at)) {
			const UnitItem items[] = {{sizeof head, false},
			                          {kind.Length, true},
			                          {sizeof KindSeparator, false},
			                          {message.Length, true},
			                          {1, false}};
			WriteOutPieces(to, items);
		}
	}
	EndUnit();
}

// Writes the end marker: the stream is complete.
void WriteEndMarker()
{
	if (unsigned char *to = BeginUnit()) {
		*to = EndRecord;
		if (CloseUnit(to + 1)) {
			const UnitItem items[] = {{1, false}};
			WriteOutPieces(to, items);
		}
	}
	EndUnit();
}
