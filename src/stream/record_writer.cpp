// SPDX-License-Identifier: MIT
// Encodes the records onto the output channel, one unit at a time.
#include "stream/record_writer.h"

#include "stream/output_channel.h"

#include <cstring>

// Summary lines sit at line 1, column 1.
static constexpr std::uint8_t SummaryHead[] = {MessageRecord, 0x01, 0x00, 0x01, 0x00};

// Kind and message text are joined by " : ".
static constexpr std::uint8_t KindSeparator[] = {0x20, 0x3A, 0x20};

// Copies n bytes to a reserved unit and gives the place behind them.
static unsigned char *Place(unsigned char *to, const std::uint8_t *bytes, int n)
{
	std::memcpy(to, bytes, static_cast<std::size_t>(n));
	return to + n;
}

// Writes the opening signature as one unit.
void WriteSignature()
{
	PutBytes(StreamSignature, sizeof StreamSignature);
	EndUnit();
}

// Writes 00, the name, 00: the file of the message that follows. A record
// that fits in the room the buffer has left is stored in one go: nothing can
// go out or fail inside it, so the item-by-item stores, whose checks and
// write-outs would not fire, give the same bytes.
void EmitFileRecord(const BoundedText &name)
{
	if (unsigned char *to = ReserveUnit(name.Length + 2)) {
		*to++ = NewFileRecord;
		to = Place(to, name.Bytes, name.Length);
		*to = 0x00;
		BlankZeros(to - name.Length, name.Length);
	} else {
		PutByte(NewFileRecord);
		PutText(name);
		PutByte(0x00);
	}
	EndUnit();
}

// Writes a summary line as a message of fileName at line 1, column 1, behind
// its own file record.
void EmitSummaryMessage(const BoundedText &fileName, const BoundedText &lineText)
{
	EmitFileRecord(fileName);
	PutBytes(SummaryHead, sizeof SummaryHead);
	PutText(lineText);
	PutByte(0x00);
	EndUnit();
}

// Writes a diagnostic at lineNumber, column 256; its text is the kind, " : "
// and the message, up to 513 bytes and never cut. Kind and message are runs
// of bytes, so that the parser can hand over parts of its line uncopied.
void EmitDiagnosticMessage(std::uint16_t lineNumber, const std::uint8_t *kindBytes, int kindLength,
                           const std::uint8_t *messageBytes, int messageLength)
{
	const std::uint8_t head[] = {MessageRecord, static_cast<std::uint8_t>(lineNumber & 0xFF),
	                             static_cast<std::uint8_t>(lineNumber >> 8), 0x00, 0x01};
	const int textLength = kindLength + static_cast<int>(sizeof KindSeparator) + messageLength;
	// In one go when it fits, as a file record; the separator holds no zero
	// byte, so one pass over kind, separator and message blanks the zeros
	// of both texts.
	if (unsigned char *to = ReserveUnit(static_cast<int>(sizeof head) + textLength + 1)) {
		unsigned char *text = Place(to, head, sizeof head);
		to = Place(text, kindBytes, kindLength);
		to = Place(to, KindSeparator, sizeof KindSeparator);
		to = Place(to, messageBytes, messageLength);
		*to = 0x00;
		BlankZeros(text, textLength);
	} else {
		PutBytes(head, sizeof head);
		PutTextBytes(kindBytes, kindLength);
		PutBytes(KindSeparator, sizeof KindSeparator);
		PutTextBytes(messageBytes, messageLength);
		PutByte(0x00);
	}
	EndUnit();
}

// Writes the end marker: the stream is complete.
void WriteEndMarker()
{
	PutByte(EndRecord);
	EndUnit();
}
