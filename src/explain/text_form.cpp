// SPDX-License-Identifier: MIT
// The form for a person: "NUMBER: WHAT: WHY: DETAILS", texts between double
// quotes, converted from the code page, escaped so that one line stays one.
#include "explain/explain_forms.h"

#include "explain/explain_output.h"
#include "explain/verdicts.h"
#include "shown/dos_name.h"
#include "shown/escape.h"

#include <cstdio>
#include <cstring>
#include <string_view>

// A text between double quotes; a " or \ inside it is written \" or \\.
static void AppendQuoted(std::string &out, const std::uint8_t *bytes, int n)
{
	out += '"';
	AppendShown(out, std::string_view(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n)),
	            EscapeStyle::PlainBetweenQuotes);
	out += '"';
}

static void AppendQuoted(std::string &out, const BoundedText &text)
{
	AppendQuoted(out, text.Bytes, text.Length);
}

// The records the line gives, as the host gets them.
static void AppendRecords(std::string &out, const ConsoleLine &line)
{
	out += "file ";
	AppendQuoted(out, line.FileRecordName);
	if (!line.GivesMessage) {
		out += ", no message";
		return;
	}
	out += ", message at line ";
	AppendNumber(out, line.MessageLine);
	out += ", column ";
	AppendNumber(out, line.MessageColumn);
	out += ": ";
	AppendQuoted(out, line.MessageText, line.MessageLength);
}

// Whether text is the line number in plain decimal, so that showing it again
// tells nothing.
static bool IsPlainDecimal(const BoundedText &text, unsigned number)
{
	char digits[8];
	int n = std::snprintf(digits, sizeof digits, "%u", number);
	return n == text.Length && std::memcmp(digits, text.Bytes, static_cast<size_t>(n)) == 0;
}

// What the verdict concerns: the line, the name, the records.
static void AppendDetails(std::string &out, const ConsoleLine &line)
{
	switch (line.Verdict) {
	case LineVerdict::Empty:
		return;
	case LineVerdict::Indented:
	case LineVerdict::NoSeparator:
		out += ": ";
		AppendQuoted(out, line.Read);
		return;
	case LineVerdict::MainFile:
		out += ": ";
		AppendQuoted(out, line.Name);
		out += "; nothing is written";
		return;
	case LineVerdict::SummaryOpens:
	case LineVerdict::SummaryInside:
	case LineVerdict::SummaryCloses:
		out += ": sent as ";
		AppendRecords(out, line);
		return;
	case LineVerdict::Diagnostic:
		out += ": ";
		AppendRecords(out, line);
		if (!IsPlainDecimal(line.NumberText, line.MessageLine)) {
			out += " (line-number text ";
			AppendQuoted(out, line.NumberText);
			out += ')';
		}
		if (line.KeywordMissing)
			out += "; no \"Zeile\" in it: the four bytes behind the kind went in its place";
		return;
	case LineVerdict::NumberRejected:
		// The host tools that read the log show its words as a message
		// without a line; the stream has no room for them.
		out += ": ";
		AppendRecords(out, line);
		out += "; its words, a message without a line: ";
		AppendQuoted(out, line.Words);
		if (line.KeywordMissing) {
			out += "; no \"Zeile\" in it";
		} else {
			out += "; line-number text ";
			AppendQuoted(out, line.NumberText);
		}
		// A banner with a " : " gives a file field that no DOS file has.
		if (NamesNoFile(std::string_view(reinterpret_cast<const char *>(line.FileRecordName.Bytes),
		                                 static_cast<size_t>(line.FileRecordName.Length))))
			out += "; no DOS file name: no file's message, which the host tools show as a note";
		return;
	}
}

void AppendLineAsText(std::string &out, const ConsoleLine &line)
{
	AppendNumber(out, line.Number);
	out += ": ";
	out += VerdictAction(line.Verdict);
	out += " (";
	out += VerdictReason(line.Verdict);
	out += ')';
	AppendDetails(out, line);
	if (line.BytesCut > 0) {
		out += "; cut: the line keeps its first 255 bytes, ";
		AppendNumber(out, line.BytesCut);
		out += line.BytesCut == 1 ? " more was dropped" : " more were dropped";
	}
	if (line.LineFeeds > 0) {
		out += "; it holds ";
		AppendNumber(out, line.LineFeeds);
		out += line.LineFeeds == 1 ? " LF" : " LFs";
		out += ", and only a CR ends a line";
	}
	out += '\n';
}

void AppendEndMarkAsText(std::string &out, long long offset)
{
	out += "end: the byte 0x1A at offset ";
	AppendNumber(out, offset);
	out += " ends the input; nothing behind it is read\n";
}
