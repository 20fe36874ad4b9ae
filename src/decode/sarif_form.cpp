// SPDX-License-Identifier: MIT
// One SARIF 2.1.0 log for the whole stream, for code-scanning services and
// SARIF viewers. The log's head goes out before the first record, each result
// as its message comes and the run's outcome at the end, so that memory stays
// flat however many messages there are. Summary lines are no results: their
// text changes with every run (the time), and a code-scanning service would
// open and close an alert for each; they are notes of the run's invocation,
// held until the end in a fixed room.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

#include <cstring>

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// Whether a result has been written, for the comma before the next one.
static bool ResultWritten;

// Appends the rule of a diagnostic: its kind without a parenthesised extra
// such as " (Makro INIT)", converted as stream bytes are. A diagnostic
// without a kind has a rule of its own, and so has an unnumbered message, so
// that every result names a rule; those names are the decoder's own words.
static void AppendRule(std::string &out, const ShownMessage &message)
{
	if (message.Unnumbered) {
		out += "unnumbered";
		return;
	}
	std::string_view kind = message.Kind;
	size_t extra = kind.find(" (");
	if (extra != std::string_view::npos && kind.back() == ')')
		kind = kind.substr(0, extra);
	if (kind.empty())
		out += "unclassified";
	else
		AppendShown(out, kind, EscapeStyle::Json);
}

// The summary lines, held for the end as the stream has them (its name, its
// line and its text), one after the other in a fixed room; what does not fit
// is counted. They are shown only at the end, into the output, which writes
// itself out as it fills: a text of any length is shown whole.
static constexpr size_t HeldRoom = 1024 * 1024;
static char Held[HeldRoom];
static size_t HeldUsed;
static unsigned long HeldLeftOut;

void SarifBegin()
{
	std::string &out = OutputText();
	out +=
	    "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
	    "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"asmfilter-decode\",\"version\":\"" ASMFILTER_VERSION
	    "\"}},";
	// Relative references are from the current folder, which the log names
	// as SRCROOT, as code-scanning uploads expect (when it is known).
	size_t before = out.size();
	out += "\"originalUriBaseIds\":{\"SRCROOT\":{\"uri\":\"";
	if (AppendCurrentFolderUri(out))
		out += "\"}},";
	else
		out.resize(before);
	out += "\"results\":[";
	ResultWritten = false;
	HeldUsed = 0;
	HeldLeftOut = 0;
	MessageWritten();
}

// Appends a message's location: the file, as a URI, and where it has a line
// the region.
static void AppendLocation(std::string &out, const ShownMessage &message)
{
	out += "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"";
	bool relative = AppendFileUri(out, message.File, true);
	out += relative ? "\",\"uriBaseId\":\"SRCROOT\"}" : "\"}";
	if (message.Line > 0) {
		out += ",\"region\":{\"startLine\":";
		AppendNumber(out, message.Line);
		if (message.Column > 0 && message.Column != NoColumn) {
			out += ",\"startColumn\":";
			AppendNumber(out, message.Column);
		}
		out += '}';
	}
	out += "}}]";
}

// Puts bytes into the held room.
static void Hold(const void *bytes, size_t n)
{
	std::memcpy(Held + HeldUsed, bytes, n);
	HeldUsed += n;
}

// Holds a summary line, as a note of the run for the end.
void SarifSummary(const ShownMessage &message)
{
	size_t lengths[2] = {message.File.size(), message.Text.size()};
	if (HeldRoom - HeldUsed < sizeof lengths + sizeof message.Line + lengths[0] + lengths[1]) {
		++HeldLeftOut;
		return;
	}
	Hold(lengths, sizeof lengths);
	Hold(&message.Line, sizeof message.Line);
	Hold(message.File.data(), lengths[0]);
	Hold(message.Text.data(), lengths[1]);
}

// Shows the summary lines held as notes; gives whether there was one.
static bool AppendHeldNotes(std::string &out)
{
	size_t at = 0;
	while (at < HeldUsed) {
		out += at == 0 ? "\n" : ",\n";
		size_t lengths[2];
		ShownMessage message = {};
		std::memcpy(lengths, Held + at, sizeof lengths);
		at += sizeof lengths;
		std::memcpy(&message.Line, Held + at, sizeof message.Line);
		at += sizeof message.Line;
		message.File = std::string_view(Held + at, lengths[0]);
		message.Text = std::string_view(Held + at + lengths[0], lengths[1]);
		message.Column = 1;
		at += lengths[0] + lengths[1];
		out += "{\"level\":\"note\",\"message\":{\"text\":\"";
		AppendShown(out, message.Text, EscapeStyle::Json);
		out += "\"}";
		if (!message.File.empty()) {
			out += ',';
			AppendLocation(out, message);
		}
		out += '}';
		MessageWritten();
	}
	return HeldUsed > 0;
}

// A result per message. The line goes to region.startLine and the column to
// startColumn, except column 256, which names no column. Line 0 is no line a
// region can hold: such a result keeps the file without a region, and the
// stream's line and column are kept in its properties, as they are when
// there is no file name (no location at all) or the column is 0.
void SarifMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	out += ResultWritten ? ",\n" : "\n";
	ResultWritten = true;
	out += "{\"ruleId\":\"";
	AppendRule(out, message);
	out += "\",\"level\":\"";
	out += LevelName(message.Level);
	out += "\",\"message\":{\"text\":\"";
	// A line that names no file (a banner) has no location: its field is
	// given as words, before its text.
	if (message.NoFile) {
		AppendShown(out, message.File, EscapeStyle::Json);
		out += " : ";
	}
	if (message.OwnWords)
		AppendJsonWords(out, message.Text);
	else
		AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}";
	if (!message.File.empty() && !message.NoFile) {
		out += ',';
		AppendLocation(out, message);
	}
	bool placeLost = message.File.empty() || message.Line == 0 || message.Column == 0;
	if (placeLost && !message.Unnumbered) {
		out += ",\"properties\":{\"line\":";
		AppendNumber(out, message.Line);
		out += ",\"column\":";
		AppendNumber(out, message.Column);
		out += '}';
	}
	out += '}';
	MessageWritten();
}

// Closes the log with the run's outcome and its notes: the summary lines
// held, and for a stream that is broken, that ends in the filter's failure
// report or that cannot be read, a run that did not succeed, with the
// decoder's message as an error.
void SarifEnd(const StreamEnd &end)
{
	std::string &out = OutputText();
	out += "\n],\"invocations\":[{\"executionSuccessful\":";
	bool complete = end.Kind == StreamEndKind::Complete;
	out += complete ? "true" : "false";
	if (HeldUsed == 0 && HeldLeftOut == 0 && complete) {
		out += "}]}]}\n";
		MessageWritten();
		return;
	}
	out += ",\"toolExecutionNotifications\":[";
	bool first = !AppendHeldNotes(out);
	if (HeldLeftOut > 0) {
		out += first ? "\n" : ",\n";
		out += "{\"level\":\"note\",\"message\":{\"text\":\"";
		AppendNumber(out, static_cast<long long>(HeldLeftOut));
		out += " more summary lines are not held in this log\"}}";
		first = false;
	}
	if (!complete) {
		out += first ? "\n" : ",\n";
		out += "{\"level\":\"error\",\"message\":{\"text\":\"";
		AppendJsonWords(out, end.Message);
		out += "\"}}";
	}
	out += "\n]}]}]}\n";
	MessageWritten();
}
