// SPDX-License-Identifier: MIT
// The filter's decisions gathered line by line: what each input line of an
// assembler's log was judged to be, why, the records the filter writes for
// it, and the words of a line it cannot number.
//
// The listener implements the procedures of filter/line_events.h. It keeps
// one line at a time in static storage and hands it on, complete, to the
// Show procedures below: console_log.cpp provides them for the host tools,
// a test may link its own.
#pragma once

#include "filter/line_events.h"
#include "text/bounded_text.h"

#include <cstdint>

// The longest message text: a kind of 255 bytes, " : ", a message of 255.
inline constexpr int MaxMessageTextLength = 2 * TextCapacity + 3;

// One input line and what became of it, with the records it gives.
struct ConsoleLine {
	long long Number;       // 1 for the first line read
	LineVerdict Verdict;    // what the filter decided
	BoundedText Read;       // the line as it stood in the input, at most 255 bytes
	long long BytesCut;     // bytes of the line behind its first 255, dropped
	int LineFeeds;          // LF bytes among those kept: an LF alone ends no line
	BoundedText Name;       // main file: the new name; summary: the file it is sent as;
	                        // diagnostic or number rejected: the file field without blanks
	BoundedText NumberText; // diagnostic or number rejected: the text that was converted
	bool KeywordMissing;    // diagnostic or number rejected: no "Zeile" behind the kind

	// The records the line gives, as the host gets them: zero bytes of a text
	// become spaces. A file record is always first; a message may follow it.
	bool GivesFileRecord;
	BoundedText FileRecordName;
	bool GivesMessage;
	std::uint16_t MessageLine;
	std::uint16_t MessageColumn;
	int MessageLength;
	std::uint8_t MessageText[MaxMessageTextLength];

	// Number rejected: the line's words behind the file field (its kind and
	// all that follows), as the writer would send a text: the assembler's own
	// account of what went wrong, which the stream has no room for.
	BoundedText Words;
};

// Forgets every line so far, for a new run.
void ResetLineListener();

// Whether a line has been read and has not had its verdict yet.
bool LineAwaitsVerdict();

// Provided by the program that links the listener: a line with its verdict.
void ShowLine(const ConsoleLine &line);

// Provided by the program: a 0x1A ended the input. unreadInBlock counts the
// bytes of the last block read from the 0x1A on.
void ShowInputEndMark(int unreadInBlock);

// Provided by the program: the seam's calls came in an order that breaks its
// promises (a line without a verdict, a verdict without a line).
void ShowSeamFault(const char *what);
