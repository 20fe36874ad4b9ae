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
