// SPDX-License-Identifier: MIT
// The messages a stream holds, as the decoder shows them: each message
// record's, and the decoder's own for a file record that no message
// follows, one after the other.
#pragma once

#include "decode/messages.h"
#include "decode/stream_reader.h"

// Where the reading of one stream's messages is.
struct MessageReading {
	UnnumberedFiles Unnumbered;
	bool Holding;      // Held is read but not yet taken: an unnumbered message went before it
	StreamRecord Held; //
	bool Ended;        // the reader gave its end
};

// Readies reading for a new stream.
void StartMessages(MessageReading &reading);

// Reads the next message of the stream: true with message filled (its views
// valid until the next call), false once the stream has ended, with
// reader.End saying how.
bool NextMessage(StreamReader &reader, MessageReading &reading, ShownMessage &message);
