// SPDX-License-Identifier: MIT
// Converts a text to a signed 32-bit number.
#pragma once

#include "text/bounded_text.h"

#include <cstdint>

// Converts an optionally signed decimal or "$" hexadecimal number that fills
// the whole text (after leading spaces) to a signed 32-bit value. False when
// the text holds anything else or the number does not fit.
bool TextToInt32(const BoundedText &text, std::int32_t &value);

// The same conversion of the length bytes from bytes on, for a run of a text
// that was not copied out of it.
bool TextToInt32(const std::uint8_t *bytes, int length, std::int32_t &value);

// The same conversion of a run that has at least 7 readable bytes behind it,
// as a line in the reader's buffer and a text's slots have (byte_scan.h). A
// run of one to eight decimal digits, the usual line number, is converted
// from one 8-byte load; any other run as TextToInt32 converts it.
bool TextToInt32ReadingAhead(const std::uint8_t *bytes, int length, std::int32_t &value);
