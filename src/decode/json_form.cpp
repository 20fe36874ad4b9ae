// One JSON object per line per message, for scripts.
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
	AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}\n";
	MessageWritten();
}
