// SPDX-License-Identifier: MIT
// The raw view for debugging a stream: every record with its byte offset,
// texts as their bytes, without conversion.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"

void RecordsSignature()
{
	OutputText() += "0 signature\n";
	MessageWritten();
}

void RecordsFile(long long offset, std::string_view name)
{
	std::string &out = OutputText();
	AppendNumber(out, offset);
	out += " file \"";
	AppendShown(out, name, EscapeStyle::Quoted);
	out += "\"\n";
	MessageWritten();
}

void RecordsMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	AppendNumber(out, message.Offset);
	out += " message line ";
	AppendNumber(out, message.Line);
	out += " column ";
	AppendNumber(out, message.Column);
	out += " \"";
	AppendShown(out, message.Text, EscapeStyle::Quoted);
	out += "\"\n";
	MessageWritten();
}

// The end marker is a record too; a stream that ended otherwise has none.
void RecordsEnd(const StreamEnd &end)
{
	if (end.Kind != StreamEndKind::Complete)
		return;
	std::string &out = OutputText();
	AppendNumber(out, end.Offset);
	out += " end\n";
	MessageWritten();
}
