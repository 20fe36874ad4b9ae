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

// True for the bytes a URI path segment holds as they are.
static bool KeptInUri(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~' || c == '/';
}

// Whether the URI's next piece is its first: an absolute path's first piece
// begins with '/', and the URI then begins with "file://".
static bool UriStarts;

static void StartUriPiece(std::string &out, std::string_view piece)
{
	if (!UriStarts || piece.empty())
		return;
	if (piece.front() == '/')
		out += "file://";
	UriStarts = false;
}

// The pieces of a path inside a URI: the stream's bytes converted, the
// host's own as they are, both through the URI's percent step.
static void StreamInUri(std::string &out, std::string_view raw)
{
	StartUriPiece(out, raw);
	AppendShown(out, raw, EscapeStyle::Plain, KeptInUri);
}

static void HostInUri(std::string &out, std::string_view bytes)
{
	StartUriPiece(out, bytes);
	AppendHostShown(out, bytes, EscapeStyle::Plain, KeptInUri);
}

static const TextShowing UriShowing = {StreamInUri, HostInUri};

// Appends the file name as a URI: the path shown as on a line, then every
// byte but the unreserved ones and '/' percent-encoded (spaces, '%', '#',
// '?', ':' and non-ASCII among them). A relative path stays a relative
// reference; an absolute one becomes a file: URI, since a leading "//"
// would otherwise read as a host name.
static void AppendUri(std::string &out, std::string_view file)
{
	UriStarts = true;
	AppendFileName(out, file, UriShowing);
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
	AppendRule(out, message);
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
		AppendJsonWords(out, end.Message);
		out += "\"}}]";
	}
	out += "}]}]}\n";
	MessageWritten();
}
