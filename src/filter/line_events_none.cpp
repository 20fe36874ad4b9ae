// SPDX-License-Identifier: MIT
// The filter listens to none of its own decisions: every call is empty, and
// link-time optimisation removes it together with its arguments.
#include "filter/line_events.h"

void NoteLineRead(TextSpan) {}

void NoteBytesDiscarded(int) {}

void NoteInputEndMark(int) {}

void NoteLineVerdict(LineVerdict, TextSpan) {}

void NoteLineKeywordMissing() {}

void NoteDiagnosticVerdict(LineVerdict, TextSpan, TextSpan, std::uint16_t, TextSpan, TextSpan) {}
