// SPDX-License-Identifier: MIT
// The form for scripts: one JSON object per input line, with the records the
// line gives; one more for the 0x1A that ends the input.
#include "explain/explain_forms.h"

#include "explain/explain_output.h"
#include "explain/verdicts.h"
#include "shown/escape.h"

#include <string_view>

// A JSON string of the text, converted from the code page.
static void AppendString(std::string &out, const std::uint8_t *bytes, int n)
{
	out += '"';
	AppendShown(out, std::string_view(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n)),
	            EscapeStyle::Json);
	out += '"';
}

static void AppendString(std::string &out, const BoundedText &text)
{
	AppendString(out, text.Bytes, text.Length);
}

// "records": the file record and the message, if the line gives them.
static void AppendRecords(std::string &out, const ConsoleLine &line)
{
	out += ",\"records\":[";
	if (line.GivesFileRecord) {
		out += "{\"kind\":\"file\",\"file\":";
		AppendString(out, line.FileRecordName);
		out += '}';
	}
	if (line.GivesMessage) {
		out += ",{\"kind\":\"message\",\"file\":";
		AppendString(out, line.FileRecordName);
		out += ",\"line\":";
		AppendNumber(out, line.MessageLine);
		out += ",\"column\":";
		AppendNumber(out, line.MessageColumn);
		out += ",\"text\":";
		AppendString(out, line.MessageText, line.MessageLength);
		out += '}';
	}
	out += ']';
}

void AppendLineAsJson(std::string &out, const ConsoleLine &line)
{
	out += "{\"event\":\"line\",\"number\":";
	AppendNumber(out, line.Number);
	out += ",\"verdict\":\"";
	out += VerdictName(line.Verdict);
	out += "\",\"reason\":";
	out += '"';
	AppendJsonWords(out, VerdictReason(line.Verdict));
	out += '"';
	out += ",\"text\":";
	AppendString(out, line.Read);
	out += ",\"bytes_cut\":";
	AppendNumber(out, line.BytesCut);
	out += ",\"line_feeds\":";
	AppendNumber(out, line.LineFeeds);
	bool named = line.Verdict != LineVerdict::Empty && line.Verdict != LineVerdict::Indented &&
	             line.Verdict != LineVerdict::NoSeparator;
	if (named) {
		out += ",\"name\":";
		AppendString(out, line.Name);
	}
	if (line.Verdict == LineVerdict::Diagnostic || line.Verdict == LineVerdict::NumberRejected) {
		out += ",\"number_text\":";
		AppendString(out, line.NumberText);
		out += line.KeywordMissing ? ",\"keyword_missing\":true" : ",\"keyword_missing\":false";
	}
	if (line.Verdict == LineVerdict::NumberRejected) {
		out += ",\"words\":";
		AppendString(out, line.Words);
	}
	AppendRecords(out, line);
	out += "}\n";
}

void AppendEndMarkAsJson(std::string &out, long long offset)
{
	out += "{\"event\":\"end_mark\",\"offset\":";
	AppendNumber(out, offset);
	out += "}\n";
}
