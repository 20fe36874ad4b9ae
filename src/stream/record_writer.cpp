// Encodes the records onto the output channel, one unit at a time.
#include "stream/record_writer.h"

#include "stream/output_channel.h"

// Summary lines sit at line 1, column 1.
static constexpr std::uint8_t SummaryHead[] = {MessageRecord, 0x01, 0x00, 0x01, 0x00};

// Kind and message text are joined by " : ".
static constexpr std::uint8_t KindSeparator[] = {0x20, 0x3A, 0x20};

// Writes the opening signature as one unit.
void WriteSignature()
{
	PutBytes(StreamSignature, sizeof StreamSignature);
	EndUnit();
}

// Writes 00, the name, 00: the file of the message that follows.
void EmitFileRecord(const BoundedText &name)
{
	PutByte(NewFileRecord);
	PutText(name);
	PutByte(0x00);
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
	PutBytes(head, sizeof head);
	PutTextBytes(kindBytes, kindLength);
	PutBytes(KindSeparator, sizeof KindSeparator);
	PutTextBytes(messageBytes, messageLength);
	PutByte(0x00);
	EndUnit();
}

// Writes the end marker: the stream is complete.
void WriteEndMarker()
{
	PutByte(EndRecord);
	EndUnit();
}
