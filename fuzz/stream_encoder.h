// SPDX-License-Identifier: MIT
// Writes records back in the stream's encoding, so that a fuzz target can
// check that what the decoder's reader read is exactly what was written.
#pragma once

#include "decode/stream_reader.h"

#include <string>

// Appends the record's bytes: the signature, a file record (00 NAME 00) or a
// message record (01 LINE COLUMN TEXT 00, numbers low byte first).
void EncodeRecord(std::string &out, const StreamRecord &record);

// Appends the end marker.
void EncodeEndMarker(std::string &out);
