// SPDX-License-Identifier: MIT
// Standard input taken apart into lines. A CR ends a line, and an LF right
// behind it belongs to that line end; an LF anywhere else is an ordinary
// byte. A 0x1A ends the input. A line keeps its first 255 bytes.
#pragma once

#include "text/bounded_text.h"

// Forgets all input state; the next test reads from the start.
void ResetInput();

// Whether the input has ended: no byte left, or the next byte is 0x1A (which
// stays unread). After a failed read it answers true; the check that follows
// stops the run.
bool AtEndOfInput();

// Gives the next line, at most 255 bytes, and consumes the rest of it with
// its line end. The line is not copied: it is the run of the input buffer
// where it was read, with room for the byte scan behind it, and it stays
// there until the next input operation. It follows an AtEndOfInput that
// answered false and the check behind it, which leave the line's first byte
// at hand, the LF after the last line's CR consumed and no failure noted, so
// it does not test those again. An interrupt that comes between the two
// still ends the run at the check behind this call: no read starts once it
// is noted, so the line is at most the bytes at hand.
void ReadInputLine(TextSpan &line);
