// SPDX-License-Identifier: MIT
// The driver: starts the run, reads the input line by line, sorts each line
// into dropped, main-file, summary or diagnostic, and ends the run.
#include "filter/driver.h"

#include "filter/diagnostic_parser.h"
#include "filter/input_reader.h"
#include "filter/line_events.h"
#include "filter/system.h"
#include "filter/termination.h"
#include "stream/io_state.h"
#include "stream/output_channel.h"
#include "stream/record_writer.h"

TextSpan CurrentLine;
BoundedText MainFileName;
bool SummaryActive;

static constexpr BoundedText MainFileKeyword = MakeText("Assembliere");
static constexpr BoundedText SummaryStartKeyword = MakeText("Assemblierzeit");
static constexpr BoundedText SummaryEndKeyword = MakeText("Restspeicher");

// Every line is searched for the summary keyword; its 'A' is also the first
// byte of the ".ASM" in most file names, its 'z' is rare.
static constexpr int SummaryStartAnchor = 10;
static_assert(SummaryStartKeyword.Bytes[SummaryStartAnchor] == 'z');

// A main-file line loses the keyword and the one byte after it, whatever that
// byte is; every blank goes from the rest, so the words run together.
static constexpr std::int16_t MainFilePrefixLength = 12;

// Decides what the line is, in a fixed order, and acts on it. The first rule
// that matches decides; the searches leave the line unchanged. A main-file
// line is what is left once the prefix is deleted and the blanks stripped.
static void HandleLine()
{
	if (CurrentLine.Length == 0) {
		NoteLineVerdict(LineVerdict::Empty, CurrentLine);
		return;
	}
	if (FoundAtStart(MainFileKeyword, CurrentLine)) {
		CopyWithoutBlanks(MainFileName, CurrentLine, MainFilePrefixLength + 1,
		                  CurrentLine.Length - MainFilePrefixLength);
		NoteLineVerdict(LineVerdict::MainFile, SpanOf(MainFileName));
		return;
	}
	if (FindTextAnchoredWide(SummaryStartKeyword, CurrentLine, 1, SummaryStartAnchor) != 0) {
		EmitSummaryMessage(SpanOf(MainFileName), CurrentLine);
		CheckIo(SiteSummaryMessage);
		SummaryActive = true;
		NoteLineVerdict(LineVerdict::SummaryOpens, SpanOf(MainFileName));
		return;
	}
	if (SummaryActive) {
		EmitSummaryMessage(SpanOf(MainFileName), CurrentLine);
		CheckIo(SiteSummaryMessage);
		SummaryActive = FindTextFrom(SummaryEndKeyword, CurrentLine, 1) == 0;
		NoteLineVerdict(SummaryActive ? LineVerdict::SummaryInside : LineVerdict::SummaryCloses,
		                SpanOf(MainFileName));
		return;
	}
	if (CurrentLine.Bytes[0] == ' ') {
		NoteLineVerdict(LineVerdict::Indented, CurrentLine);
		return;
	}
	ParseDiagnosticLine();
}

void ResetRun()
{
	CurrentLine = TextSpan{};
	MainFileName.Length = 0;
	SummaryActive = false;
	PendingIoError = 0;
	BreakRequested = 0;
	IoStop = 0;
	ResetInput();
}

void HandleInputLines()
{
	for (;;) {
		bool ended = AtEndOfInput();
		CheckIo(SiteAtEndOfInput);
		if (ended)
			return;
		ReadInputLine(CurrentLine);
		CheckIo(SiteReadInputLine);
		NoteLineRead(CurrentLine);
		HandleLine();
	}
}

void RunFilter()
{
	ResetRun();
	TakeOverHandlers();
	OpenOutput();
	EnterSandbox();
	WriteSignature();
	CheckIo(SiteSignature);
	HandleInputLines();
	WriteEndMarker();
	CheckIo(SiteEndMarker);
	FinishRun();
}
