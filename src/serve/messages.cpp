// SPDX-License-Identifier: MIT
// The decoder's messages from records, one at a time: an unnumbered message
// is given before the record that shows no message followed its file
// record, and that record is taken at the next call, so that the message's
// file name is still there while it is used.
#include "serve/messages.h"

void StartMessages(MessageReading &reading)
{
	StartUnnumbered(reading.Unnumbered);
	reading.Holding = false;
	reading.Ended = false;
}

bool NextMessage(StreamReader &reader, MessageReading &reading, ShownMessage &message)
{
	for (;;) {
		StreamRecord record;
		if (reading.Holding) {
			record = reading.Held;
			reading.Holding = false;
		} else {
			if (reading.Ended)
				return false;
			if (!ReadRecord(reader, record)) {
				reading.Ended = true;
				return reader.End.Kind == StreamEndKind::Complete &&
				       TakeUnnumbered(reading.Unnumbered, message);
			}
			if (record.Kind != RecordKind::Message &&
			    TakeUnnumbered(reading.Unnumbered, message)) {
				reading.Held = record;
				reading.Holding = true;
				return true;
			}
		}
		NoteRecord(reading.Unnumbered, record);
		if (record.Kind == RecordKind::Message) {
			message = MessageOf(record);
			return true;
		}
	}
}
