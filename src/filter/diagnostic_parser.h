// Diagnostic lines: "FILE : KIND ... Zeile NUMBER [EXTRA] : MESSAGE".
#pragma once

#include "text/bounded_text.h"

#include <cstdint>

// Cuts CurrentLine into file, kind, line number and message, in place, and
// writes a file record and, when the number converts, a message record.
void ParseDiagnosticLine();

// Converts an optionally signed decimal or "$" hexadecimal number that fills
// the whole text (after leading spaces) to a signed 32-bit value. False when
// the text holds anything else or the number does not fit.
bool TextToInt32(const BoundedText &text, std::int32_t &value);
