// SPDX-License-Identifier: MIT
// The message stream's rules read the plainest way, from the whole input at
// once, for the fuzzers only: the records up to the first fault, how the
// stream ends, and the messages every output form shows. The decoder reads
// a stream in pieces as it comes; this is what it must agree with.
#pragma once

#include "decode/messages.h"
#include "decode/stream_reader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The filter's failure report, "Runtime error NNN at SSSS:OOOO." CR LF, and
// the stream's signature.
inline constexpr size_t ReportLength = 33;
inline constexpr size_t SignatureLength = 10;

// A record as the model reads it, or a message of the decoder's own.
struct ModelRecord {
	RecordKind Kind;
	long long Offset;
	std::string_view File;
	unsigned Line;
	unsigned Column;
	std::string_view Text;
	bool Unnumbered = false; // a message of the decoder's for a file record no message follows
};

// What the model makes of the whole input.
struct Model {
	std::vector<ModelRecord> Records;
	size_t Messages = 0;            // message records
	std::vector<ModelRecord> Shown; // the messages the forms show, in order
	StreamEndKind End = StreamEndKind::Broken;
	long long Offset = 0; // Complete: the end marker; Broken: the first fault
	std::string Report;   // FilterStopped: the report without its CR LF
};

// Reads the records of data[0..size) up to the first fault; the views point
// into data.
Model ReadModel(const unsigned char *data, size_t size);
