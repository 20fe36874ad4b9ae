// SPDX-License-Identifier: MIT
// The decoder's standard output and standard error: a buffer reserved once,
// written out through the host's system layer, so that nothing is allocated
// while decoding.
#pragma once

#include <string>

// Bytes wait until this many have gathered, or until the decoder is about to
// wait for input.
inline constexpr size_t OutputFlushSize = 65536;

// Reserves the output buffer once, for twice OutputFlushSize bytes and the
// forms' own words (see ShowInto), and names it to AppendShown, which writes
// it out as it fills: a text of any length, in any code page, is written
// whole and the buffer never grows.
void PrepareOutput();

// The bytes waiting to be written. A form appends one whole message and then
// calls MessageWritten.
std::string &OutputText();

// Writes out the waiting bytes when enough have gathered.
void MessageWritten();

// Writes out every waiting byte. A failed write is said on standard error
// and ends the decoder with status 2.
void FlushDecoded();

// Has before called when a write of the output fails, before the decoder
// ends: the command it runs is ended with it.
void WhenOutputFails(void (*before)());

// Hands every written-out piece to sink instead of writing it to standard
// output, for running the decoder in process (tests, fuzzing); null restores
// standard output. A piece holds whole messages, except when one message is
// longer than OutputFlushSize: that one is written out in pieces as it is
// shown.
void SendOutputTo(void (*sink)(const char *bytes, size_t n));

// Says "asmfilter-decode: " and the formatted message on standard error, as
// one line.
void SayError(const char *format, ...) __attribute__((format(printf, 1, 2)));
