// Diagnostic lines: "FILE : KIND text Zeile NUMBER [EXTRA] : MESSAGE".
//
// The line is cut from the front, field by field, in CurrentLine itself. The
// file record goes out as soon as the name is cut off, before the number is
// looked at; the message follows only when the number converts. Lines that
// lack a part of the usual form come out as the text operations' rules for
// out-of-range starts and counts make them, and no other way.
#include "filter/diagnostic_parser.h"

#include "filter/driver.h"
#include "filter/line_events.h"
#include "filter/termination.h"
#include "filter/text_to_int32.h"
#include "stream/record_writer.h"

static constexpr BoundedText FieldSeparator = MakeText(" : ");
static constexpr BoundedText Space = MakeText(" ");
static constexpr BoundedText LineKeyword = MakeText("Zeile");
static constexpr BoundedText ExtraOpen = MakeText(" (");
static constexpr BoundedText ExtraClose = MakeText(")");

static BoundedText DiagFileName;
static BoundedText KindText;
static BoundedText LineNumberText;
static std::uint16_t LineNumber;

void ParseDiagnosticLine()
{
	std::int16_t p = FindText(FieldSeparator, CurrentLine);
	if (p == 0) {
		NoteLineVerdict(LineVerdict::NoSeparator, SpanOf(CurrentLine));
		return;
	}
	DiagFileName = CopyText(CurrentLine, 1, static_cast<std::int16_t>(p - 1));
	DeleteText(CurrentLine, 1, static_cast<std::int16_t>(p + 2));
	StripBlanks(DiagFileName);
	EmitFileRecord(DiagFileName);
	CheckIo(SiteFileRecord);

	// The kind runs to the first space; with no space at all nothing is
	// deleted, and the missing separator drops the line below.
	p = FindText(Space, CurrentLine);
	KindText = CopyText(CurrentLine, 1, static_cast<std::int16_t>(p - 1));
	DeleteText(CurrentLine, 1, p);

	// Everything up to and including "Zeile" goes; without it, four bytes.
	p = FindText(LineKeyword, CurrentLine);
	DeleteText(CurrentLine, 1, static_cast<std::int16_t>(p + 4));

	p = FindText(FieldSeparator, CurrentLine);
	LineNumberText = CopyText(CurrentLine, 1, static_cast<std::int16_t>(p - 1));
	DeleteText(CurrentLine, 1, static_cast<std::int16_t>(p + 2));

	while (ByteIs(LineNumberText, 1, ' '))
		DeleteText(LineNumberText, 1, 1);

	// Text behind the number joins the kind in parentheses.
	p = FindText(Space, LineNumberText);
	if (p != 0) {
		BoundedText extra = CopyText(LineNumberText, static_cast<std::int16_t>(p + 1),
		                             static_cast<std::int16_t>(TextLength(LineNumberText) - p));
		KindText = AppendText(AppendText(AppendText(KindText, ExtraOpen), extra), ExtraClose);
		LineNumberText = CopyText(LineNumberText, 1, static_cast<std::int16_t>(p - 1));
	}

	std::int32_t value;
	if (!TextToInt32(LineNumberText, value)) {
		NoteDiagnosticVerdict(LineVerdict::NumberRejected, SpanOf(DiagFileName),
		                      SpanOf(LineNumberText), 0, TextSpan{}, TextSpan{});
		return;
	}
	LineNumber = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
	EmitDiagnosticMessage(LineNumber, KindText, CurrentLine);
	CheckIo(SiteDiagnosticMessage);
	NoteDiagnosticVerdict(LineVerdict::Diagnostic, SpanOf(DiagFileName), SpanOf(LineNumberText),
	                      LineNumber, SpanOf(KindText), SpanOf(CurrentLine));
}
