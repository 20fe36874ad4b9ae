// One SARIF 2.1.0 log for the whole stream, for code-scanning services and
// SARIF viewers. The log's head goes out before the first record, each result
// as its message comes and the run's outcome at the end, so that memory stays
// flat however many messages there are.
#include "shown/escape.h"
#include "shown/file_name.h"
#include "decode/form.h"
#include "decode/output.h"

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// Whether a result has been written, for the comma before the next one.
static bool ResultWritten;

// The rule of a diagnostic: its kind without a parenthesised extra such as
// " (Makro INIT)". A summary line has a rule of its own, and a diagnostic
// without a kind another one, so that every result names a rule.
static std::string_view RuleOf(const ShownMessage &message)
{
	if (message.Column == 1)
		return "summary";
	std::string_view kind = message.Kind;
	size_t extra = kind.find(" (");
	if (extra != std::string_view::npos && kind.back() == ')')
		kind = kind.substr(0, extra);
	if (kind.empty())
		return "unclassified";
	return kind;
}

// True for the bytes a URI path segment holds as they are.
static bool KeptInUri(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~' || c == '/';
}

// Appends the file name as a URI: the path shown as on a line, then every
// byte but the unreserved ones and '/' percent-encoded (spaces, '%', '#',
// '?', ':' and non-ASCII among them). A relative path stays a relative
// reference; an absolute one becomes a file: URI, since a leading "//"
// would otherwise read as a host name.
static void AppendUri(std::string &out, std::string_view file)
{
	size_t start = out.size();
	AppendFileName(out, file, PlainShowing);
	if (out.size() > start && out[start] == '/') {
		out.insert(start, "file://");
		start += 7;
	}
	PercentEncodeFrom(out, start, KeptInUri);
}

// Appends text that is not from the stream (the decoder's own message) as a
// JSON string body: printable ASCII as it is, every other byte escaped.
static void AppendJsonAscii(std::string &out, const char *text)
{
	static const char HexDigits[] = "0123456789ABCDEF";
	for (const char *p = text; *p != 0; ++p) {
		unsigned char c = static_cast<unsigned char>(*p);
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c >= 0x20 && c < 0x7F) {
			out += static_cast<char>(c);
		} else if (c < 0x80) {
			char escaped[6] = {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 15]};
			out.append(escaped, 6);
		} else {
			char escaped[5] = {'\\', '\\', 'x', HexDigits[c >> 4], HexDigits[c & 15]};
			out.append(escaped, 5);
		}
	}
}

void SarifBegin()
{
	std::string &out = OutputText();
	out +=
	    "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
	    "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"asmfilter-decode\",\"version\":\"" ASMFILTER_VERSION
	    "\"}},\"results\":[";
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
	AppendShown(out, RuleOf(message), EscapeStyle::Json);
	out += "\",\"level\":\"";
	out += LevelName(message.Level);
	out += "\",\"message\":{\"text\":\"";
	AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}";
	if (!message.File.empty()) {
		out += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"";
		AppendUri(out, message.File);
		out += "\"}";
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
		AppendJsonAscii(out, end.Message);
		out += "\"}}]";
	}
	out += "}]}]}\n";
	MessageWritten();
}
