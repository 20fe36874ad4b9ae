// SPDX-License-Identifier: MIT
// The listener behind the seam: each call of the driver, the reader or the
// parser adds to the line at hand, and the verdict completes it. The records
// come from the verdict's own texts, exactly as the writer is handed them.
#include "console/console_line.h"

#include <cstring>

static ConsoleLine Line;
static bool AwaitingVerdict;
static long long PendingCut; // bytes discarded before the line's read is told

void ResetLineListener()
{
	Line.Number = 0;
	AwaitingVerdict = false;
	PendingCut = 0;
}

bool LineAwaitsVerdict()
{
	return AwaitingVerdict;
}

// A text field as the host gets it: the writer sends a zero byte as a space.
// to may be from itself.
static void CopyAsSent(std::uint8_t *to, const std::uint8_t *from, int n)
{
	if (to != from && n > 0)
		std::memcpy(to, from, static_cast<size_t>(n));
	for (int k = 0; k < n; ++k)
		if (to[k] == 0)
			to[k] = ' ';
}

// A span held as a text; the seam never hands over more than 255 bytes.
static void CopySpan(BoundedText &to, TextSpan from)
{
	int n = from.Length < 0 ? 0 : from.Length > TextCapacity ? TextCapacity : from.Length;
	if (n > 0)
		std::memcpy(to.Bytes, from.Bytes, static_cast<size_t>(n));
	to.Length = static_cast<std::uint8_t>(n);
}

// The file record the line gives: its name as sent.
static void GiveFileRecord(const BoundedText &name)
{
	Line.GivesFileRecord = true;
	Line.FileRecordName.Length = name.Length;
	CopyAsSent(Line.FileRecordName.Bytes, name.Bytes, name.Length);
}

// The message the line gives behind its file record: the text is the pieces
// joined, as sent.
static void GiveMessage(std::uint16_t lineNumber, std::uint16_t column, TextSpan first, TextSpan joint,
                        TextSpan last)
{
	Line.GivesMessage = true;
	Line.MessageLine = lineNumber;
	Line.MessageColumn = column;
	Line.MessageLength = 0;
	for (TextSpan piece : {first, joint, last}) {
		int n = piece.Length < 0 ? 0 : piece.Length;
		if (n > MaxMessageTextLength - Line.MessageLength)
			n = MaxMessageTextLength - Line.MessageLength;
		if (n > 0)
			CopyAsSent(Line.MessageText + Line.MessageLength, piece.Bytes, n);
		Line.MessageLength += n;
	}
}

// Hands the complete line on.
static void Complete()
{
	AwaitingVerdict = false;
	ShowLine(Line);
}

void NoteLineRead(TextSpan line)
{
	if (AwaitingVerdict)
		ShowSeamFault("a line was read before the one before it had its verdict");
	++Line.Number;
	CopySpan(Line.Read, line);
	Line.BytesCut = PendingCut;
	PendingCut = 0;
	Line.LineFeeds = 0;
	for (int k = 0; k < Line.Read.Length; ++k)
		Line.LineFeeds += Line.Read.Bytes[k] == 0x0A;
	Line.Name.Length = 0;
	Line.NumberText.Length = 0;
	Line.KeywordMissing = false;
	Line.Words.Length = 0;
	Line.GivesFileRecord = false;
	Line.GivesMessage = false;
	AwaitingVerdict = true;
}

void NoteBytesDiscarded(int count)
{
	if (count < 0)
		ShowSeamFault("a negative count of discarded bytes");
	PendingCut += count;
}

void NoteInputEndMark(int unreadInBlock)
{
	if (AwaitingVerdict)
		ShowSeamFault("the input ended before the last line had its verdict");
	ShowInputEndMark(unreadInBlock);
}

void NoteLineKeywordMissing()
{
	if (!AwaitingVerdict)
		ShowSeamFault("a missing \"Zeile\" was told with no line read");
	Line.KeywordMissing = true;
}

void NoteLineVerdict(LineVerdict verdict, TextSpan name)
{
	if (!AwaitingVerdict)
		ShowSeamFault("a verdict came with no line read");
	Line.Verdict = verdict;
	switch (verdict) {
	case LineVerdict::Empty:
	case LineVerdict::Indented:
	case LineVerdict::NoSeparator:
		break;
	case LineVerdict::MainFile:
		CopySpan(Line.Name, name);
		break;
	case LineVerdict::SummaryOpens:
	case LineVerdict::SummaryInside:
	case LineVerdict::SummaryCloses:
		// A summary line is sent whole, as a message of the main file.
		CopySpan(Line.Name, name);
		GiveFileRecord(Line.Name);
		GiveMessage(1, 1, SpanOf(Line.Read), TextSpan{}, TextSpan{});
		break;
	case LineVerdict::NumberRejected:
	case LineVerdict::Diagnostic:
		ShowSeamFault("a diagnostic's verdict came without its fields");
		break;
	}
	Complete();
}

void NoteDiagnosticVerdict(LineVerdict verdict, TextSpan name, TextSpan numberText, std::uint16_t lineNumber,
                           TextSpan kindText, TextSpan messageText)
{
	static constexpr std::uint8_t KindSeparator[] = {' ', ':', ' '};
	static constexpr std::uint16_t DiagnosticColumn = 256;
	if (!AwaitingVerdict)
		ShowSeamFault("a verdict came with no line read");
	if (verdict != LineVerdict::NumberRejected && verdict != LineVerdict::Diagnostic)
		ShowSeamFault("a diagnostic's verdict that is neither a message nor a rejected number");
	Line.Verdict = verdict;
	CopySpan(Line.Name, name);
	CopySpan(Line.NumberText, numberText);
	GiveFileRecord(Line.Name);
	if (verdict == LineVerdict::Diagnostic) {
		GiveMessage(lineNumber, DiagnosticColumn, kindText, TextSpan{KindSeparator, 3}, messageText);
	} else {
		CopySpan(Line.Words, messageText);
		CopyAsSent(Line.Words.Bytes, Line.Words.Bytes, Line.Words.Length);
	}
	Complete();
}
