// SPDX-License-Identifier: MIT
// Diagnostic lines: "FILE : KIND ... Zeile NUMBER [EXTRA] : MESSAGE".
#pragma once

// Cuts CurrentLine into file, kind, line number and message, in place, and
// writes a file record and, when the number converts, a message record.
void ParseDiagnosticLine();
