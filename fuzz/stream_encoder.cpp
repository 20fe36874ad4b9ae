// SPDX-License-Identifier: MIT
// The stream's encoding, written plainly from the record kinds' layouts.
#include "stream_encoder.h"

#include "stream/record_writer.h"

// Two bytes, low byte first.
static void EncodeNumber(std::string &out, unsigned value)
{
	out += static_cast<char>(value & 0xFF);
	out += static_cast<char>((value >> 8) & 0xFF);
}

// A text field: its bytes and the 00 behind them.
static void EncodeText(std::string &out, std::string_view text)
{
	out += text;
	out += '\0';
}

void EncodeRecord(std::string &out, const StreamRecord &record)
{
	switch (record.Kind) {
	case RecordKind::Signature:
		out.append(reinterpret_cast<const char *>(StreamSignature), sizeof StreamSignature);
		return;
	case RecordKind::File:
		out += static_cast<char>(NewFileRecord);
		EncodeText(out, record.File);
		return;
	case RecordKind::Message:
		out += static_cast<char>(MessageRecord);
		EncodeNumber(out, record.Line);
		EncodeNumber(out, record.Column);
		EncodeText(out, record.Text);
		return;
	}
}

void EncodeEndMarker(std::string &out)
{
	out += static_cast<char>(EndRecord);
}
