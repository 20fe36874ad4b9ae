// The default form, as compilers write it and editors read it:
// FILE:LINE:COLUMN: LEVEL: TEXT
#include "decode/escape.h"
#include "decode/form.h"
#include "decode/output.h"

void LinesMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	AppendShown(out, message.File, EscapeStyle::Plain);
	out += ':';
	AppendNumber(out, message.Line);
	out += ':';
	AppendNumber(out, message.Column);
	out += ": ";
	out += LevelName(message.Level);
	out += ": ";
	AppendShown(out, message.Text, EscapeStyle::Plain);
	out += '\n';
	MessageWritten();
}
