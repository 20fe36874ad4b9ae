// SPDX-License-Identifier: MIT
// The host's record stream: signature, file records, message records and the
// end marker. Numbers are 16 bits, low byte first; a text field is its bytes
// followed by one zero byte.
//
// Each operation writes whole units to the output channel and returns; a
// failed write leaves its code in PendingIoError and makes the rest of the
// unit, and every later one, do nothing. The caller checks after each call.
#pragma once

#include "text/bounded_text.h"

#include <cstdint>

inline constexpr std::uint8_t NewFileRecord = 0x00;
inline constexpr std::uint8_t MessageRecord = 0x01;
inline constexpr std::uint8_t EndRecord = 0x7F;

// "BI#PIP#OK" and a zero byte open every stream.
inline constexpr std::uint8_t StreamSignature[] = {0x42, 0x49, 0x23, 0x50, 0x49,
                                                   0x50, 0x23, 0x4F, 0x4B, 0x00};

void WriteSignature();
void EmitFileRecord(TextSpan name);
void EmitSummaryMessage(TextSpan fileName, TextSpan lineText);
void EmitDiagnosticMessage(std::uint16_t lineNumber, TextSpan kind, TextSpan message);
void WriteEndMarker();
