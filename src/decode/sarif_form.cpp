// One SARIF 2.1.0 log for the whole stream, for code-scanning services and
// SARIF viewers. The log's head goes out before the first record, each result
// as its message comes and the run's outcome at the end, so that memory stays
// flat however many messages there are.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// Whether a result has been written, for the comma before the next one.
static bool ResultWritten;

// Appends the rule of a diagnostic: its kind without a parenthesised extra
// such as " (Makro INIT)", converted as stream bytes are. A summary line has
// a rule of its own, and a diagnostic without a kind another one, so that
// every result names a rule; those names are the decoder's own words.
static void AppendRule(std::string &out, const ShownMessage &message)
{
	if (message.Column == 1) {
		out += "summary";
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
	MessageWritten();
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
	AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}";
	if (!message.File.empty()) {
		out += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"";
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
	if (message.File.empty() || message.Line == 0 || message.Column == 0) {
		out += ",\"properties\":{\"line\":";
		AppendNumber(out, message.Line);
		out += ",\"column\":";
		AppendNumber(out, message.Column);
		out += '}';
	}
	out += '}';
	MessageWritten();
}

// Closes the log with the run's outcome: a stream that is broken, that ends
// in the filter's failure report or that cannot be read makes a run that did
// not succeed, with the decoder's message as its notification.
void SarifEnd(const StreamEnd &end)
{
	std::string &out = OutputText();
	out += "\n],\"invocations\":[{\"executionSuccessful\":";
	if (end.Kind == StreamEndKind::Complete) {
		out += "true";
	} else {
		out += "false,\"toolExecutionNotifications\":[{\"level\":\"error\",\"message\":{\"text\":\"";
		AppendJsonWords(out, end.Message);
		out += "\"}}]";
	}
	out += "}]}]}\n";
	MessageWritten();
}
