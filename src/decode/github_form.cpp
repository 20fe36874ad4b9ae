// GitHub Actions workflow commands, one per message, so that a workflow step
// that decodes a stream annotates the files it names:
// ::error file=F,line=L,col=C,title=KIND::TEXT
#include "shown/escape.h"
#include "shown/file_name.h"
#include "decode/form.h"
#include "decode/output.h"

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// A workflow command escapes '%' everywhere, and ':' and ',' in a property
// value, as %25, %3A and %2C; CR and LF are taken care of below.
static bool KeptInMessage(unsigned char c)
{
	return c != '%';
}

static bool KeptInProperty(unsigned char c)
{
	return c != '%' && c != ':' && c != ',';
}

// The offset of the first CR or LF in raw, or raw.size().
static size_t LineEndIn(std::string_view raw)
{
	size_t i = 0;
	while (i < raw.size() && raw[i] != '\r' && raw[i] != '\n')
		++i;
	return i;
}

// Appends raw stream bytes converted and shown as on a line, with the
// escapes of a workflow command. CR and LF are taken from the raw bytes and
// written as %0D and %0A, so that they are escaped rather than shown as \xHH.
static void AppendEscaped(std::string &out, std::string_view raw, bool property)
{
	for (;;) {
		size_t end = LineEndIn(raw);
		size_t start = out.size();
		AppendShown(out, raw.substr(0, end), EscapeStyle::Plain);
		PercentEncodeFrom(out, start, property ? KeptInProperty : KeptInMessage);
		if (end == raw.size())
			return;
		out += raw[end] == '\r' ? "%0D" : "%0A";
		raw.remove_prefix(end + 1);
	}
}

// The pieces of a file's path as a property value: the stream's bytes as
// above, the host's own shown as on a line with the same escapes.
static void StreamInProperty(std::string &out, std::string_view raw)
{
	AppendEscaped(out, raw, true);
}

static void HostInProperty(std::string &out, std::string_view bytes)
{
	size_t start = out.size();
	AppendHostShown(out, bytes, EscapeStyle::Plain);
	PercentEncodeFrom(out, start, KeptInProperty);
}

static const TextShowing PropertyShowing = {StreamInProperty, HostInProperty};

// Starts a property: a space before the first, a comma before the others.
static void StartProperty(std::string &out, bool &first, const char *name)
{
	out += first ? " " : ",";
	out += name;
	first = false;
}

// A message as a command of its level (a note is a notice). A part the
// message lacks is left out: the file when it has no name, the line when it
// is 0, the column when it is 256 (no particular column) or 0, the title when
// there is no kind (a summary line).
void GithubMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	out += message.Level == Level::Error     ? "::error"
	       : message.Level == Level::Warning ? "::warning"
	                                         : "::notice";
	bool first = true;
	if (!message.File.empty()) {
		StartProperty(out, first, "file=");
		AppendFileName(out, message.File, PropertyShowing);
	}
	if (message.Line > 0) {
		StartProperty(out, first, "line=");
		AppendNumber(out, message.Line);
		if (message.Column > 0 && message.Column != NoColumn) {
			StartProperty(out, first, "col=");
			AppendNumber(out, message.Column);
		}
	}
	if (!message.Kind.empty()) {
		StartProperty(out, first, "title=");
		AppendEscaped(out, message.Kind, true);
	}
	out += "::";
	AppendEscaped(out, message.Text, false);
	out += '\n';
	MessageWritten();
}

// A stream that did not end well is an error of the step as well, said the
// same way as on standard error.
void GithubEnd(const StreamEnd &end)
{
	if (end.Kind == StreamEndKind::Complete)
		return;
	std::string &out = OutputText();
	out += "::error title=asmfilter-decode::";
	for (const char *p = end.Message; *p != 0; ++p) {
		if (*p == '%')
			out += "%25";
		else if (*p == '\r')
			out += "%0D";
		else if (*p == '\n')
			out += "%0A";
		else
			out += *p;
	}
	out += '\n';
	MessageWritten();
}
