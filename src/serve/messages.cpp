// Messages from records, with the decoder's levels.
#include "serve/messages.h"

bool NextMessage(StreamReader &reader, BuildMessage &message)
{
	StreamRecord record;
	while (ReadRecord(reader, record)) {
		if (record.Kind != RecordKind::Message)
			continue;
		message = {record.File, record.Line, record.Column, record.Text,
		           LevelOf(record.Column, record.Text)};
		return true;
	}
	return false;
}
