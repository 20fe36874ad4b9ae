// SPDX-License-Identifier: MIT
// The record operations of a program that writes no stream: the listener
// tells what each line gives, so the writer has nothing to do.
#include "stream/record_writer.h"

void WriteSignature() {}

void EmitFileRecord(TextSpan) {}

void EmitSummaryMessage(TextSpan, TextSpan) {}

void EmitDiagnosticMessage(std::uint16_t, TextSpan, TextSpan) {}

void WriteEndMarker() {}
