// SPDX-License-Identifier: MIT
// The record operations of a program that writes no stream: the listener
// tells what each line gives, so the writer has nothing to do.
#include "stream/record_writer.h"

void WriteSignature() {}

void EmitFileRecord(const BoundedText &) {}

void EmitSummaryMessage(const BoundedText &, const BoundedText &) {}

void EmitDiagnosticMessage(std::uint16_t, const std::uint8_t *, int, const std::uint8_t *, int) {}

void WriteEndMarker() {}
