// SPDX-License-Identifier: MIT
// GitHub Actions workflow commands, one per message, so that a workflow step
// that decodes a stream annotates the files it names:
// ::error file=F,line=L,col=C,title=KIND::TEXT
// Summary lines are plain lines of the log, as the lines form writes them:
// an annotation each would change with every run and use up the step's
// annotations.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// A workflow command escapes '%', CR and LF everywhere, and ':' and ',' in a
// property value, as %25, %0D, %0A, %3A and %2C.
static bool KeptInMessage(unsigned char c)
{
	return c != '%' && c != '\r' && c != '\n';
}

static bool KeptInProperty(unsigned char c)
{
	return KeptInMessage(c) && c != ':' && c != ',';
}

// Appends raw stream bytes converted and shown as on a line, with the
// escapes of a workflow command. The CR and LF of the converted text are
// written as %0D and %0A, so that they are escaped rather than shown as \xHH.
static void AppendEscaped(std::string &out, std::string_view raw, bool property)
{
	AppendShown(out, raw, EscapeStyle::Plain, property ? KeptInProperty : KeptInMessage);
}

// The pieces of a file's path as a property value: the stream's bytes as
// above, the host's own shown as on a line with the same escapes.
static void StreamInProperty(std::string &out, std::string_view raw)
{
	AppendEscaped(out, raw, true);
}

static void HostInProperty(std::string &out, std::string_view bytes)
{
	AppendHostShown(out, bytes, EscapeStyle::Plain, KeptInProperty);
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
// there is no kind (a summary line). A line that names no file (a banner)
// annotates none: its field is given as words, before its text.
void GithubMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	out += message.Level == Level::Error     ? "::error"
	       : message.Level == Level::Warning ? "::warning"
	                                         : "::notice";
	bool first = true;
	if (!message.File.empty() && !message.NoFile) {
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
	if (message.NoFile) {
		AppendEscaped(out, message.File, false);
		out += " : ";
	}
	if (message.OwnWords)
		AppendWords(out, message.Text, KeptInMessage);
	else
		AppendEscaped(out, message.Text, false);
	out += '\n';
	MessageWritten();
}

// A summary line as the lines form has it. A line that would begin as a
// workflow command ("::", or a blank before it) begins with "./" instead:
// the same relative path, and no command. The output is written out only
// after a message, so the path's first bytes are still there to look at.
void GithubSummary(const ShownMessage &message)
{
	std::string &out = OutputText();
	size_t start = out.size();
	AppendFileName(out, message.File, PlainShowing);
	// The line goes on with ':' and the line number's digits.
	size_t shown = out.size() - start;
	char first = shown > 0 ? out[start] : ':';
	char second = shown > 1 ? out[start + 1] : shown == 1 ? ':' : '0';
	if (first == ' ' || first == '\t' || (first == ':' && second == ':'))
		out.insert(start, "./");
	AppendLineAfterFile(out, message);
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
	AppendWords(out, end.Message, KeptInMessage);
	out += '\n';
	MessageWritten();
}
