// SPDX-License-Identifier: MIT
// One JSON object per line per message, for scripts. An unnumbered message
// has line 0 and column 0, and as its text the assembler's words where the
// log was read, the decoder's own where only the stream was.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

void JsonMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	out += "{\"file\":\"";
	AppendFileName(out, message.File, JsonShowing);
	out += "\",\"line\":";
	AppendNumber(out, message.Line);
	out += ",\"column\":";
	AppendNumber(out, message.Column);
	out += ",\"level\":\"";
	out += LevelName(message.Level);
	out += "\",\"text\":\"";
	if (message.OwnWords)
		AppendJsonWords(out, message.Text);
	else
		AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}\n";
	MessageWritten();
}
