// The messages a stream holds, as the decoder takes them: each with its
// file, line, column, text and level.
#pragma once

#include "decode/severity.h"
#include "decode/stream_reader.h"

#include <string_view>

struct BuildMessage {
	std::string_view File; // the stream's bytes of its file's name
	unsigned Line;         // 0: no usable line
	unsigned Column;       // 256: no particular column
	std::string_view Text; // the stream's bytes
	::Level Level;
};

// Reads the next message of the stream: true with message filled (its views
// valid until the next call), false once the stream has ended, with
// reader.End saying how.
bool NextMessage(StreamReader &reader, BuildMessage &message);
