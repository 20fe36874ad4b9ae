// SPDX-License-Identifier: MIT
// What the filter decides about each input line, told as it happens.
//
// The driver, the input reader and the parser call these at each decision.
// The filter links line_events_none.cpp, whose procedures do nothing, so the
// calls and their arguments vanish at link time and the stream, speed and
// memory stay as they are. asmfilter-explain links procedures that say, line
// by line, what became of the input and why: one set of rules, told twice.
#pragma once

#include "text/bounded_text.h"

#include <cstdint>

// Texts and lines are told as spans (text/bounded_text.h): the listener only
// looks, it keeps nothing.

// What became of a line. Every line read gets exactly one verdict.
enum class LineVerdict : std::uint8_t {
	Empty,          // dropped: the line has no bytes
	MainFile,       // names the file being assembled; nothing is written
	SummaryOpens,   // holds "Assemblierzeit": sent as a message, the block opens
	SummaryInside,  // inside the block: sent as a message
	SummaryCloses,  // holds "Restspeicher" inside the block: sent, the block closes
	Indented,       // dropped: begins with a space outside the block
	NoSeparator,    // dropped: a diagnostic candidate without " : "
	NumberRejected, // a file record only: the line-number text does not convert
	Diagnostic,     // a file record and a message
};

// A line has been read, before it is handled: the bytes as they stood in the
// input, at most 255 of them.
void NoteLineRead(TextSpan line);

// Bytes of an over-long line behind its first 255 were discarded; called for
// each piece, possibly with 0.
void NoteBytesDiscarded(int count);

// A 0x1A ends the input. unreadInBlock is the number of bytes of the last
// block read from the 0x1A on, so a listener that counts what it read knows
// where the mark stood.
void NoteInputEndMark(int unreadInBlock);

// The verdict on a line that gives no record (Empty, Indented, NoSeparator),
// or a main-file line (name: the new file name), or a summary line (name: the
// file it is sent as; the text is the line itself).
void NoteLineVerdict(LineVerdict verdict, TextSpan name);

// A diagnostic candidate holds no "Zeile" behind its kind: the four bytes
// behind the kind's space (fewer where the line ends first) were skipped in
// its place. Called before the candidate's verdict.
void NoteLineKeywordMissing();

// The verdict on a diagnostic candidate that gave a file record: name is the
// file record's name; numberText what was left to convert. For Diagnostic,
// lineNumber, kindText and messageText are the message's fields. For
// NumberRejected, messageText is the line's words behind the file field (its
// kind and all that follows), which the stream cannot carry; kindText is
// empty.
void NoteDiagnosticVerdict(LineVerdict verdict, TextSpan name, TextSpan numberText, std::uint16_t lineNumber,
                           TextSpan kindText, TextSpan messageText);
