// SPDX-License-Identifier: MIT
// The messages a stream holds, as every output form shows them: each
// message record's, and one of the decoder's own for a file record that no
// message follows. The filter writes a file record as soon as it has cut a
// diagnostic's file name and the message only when the line number
// converts, so such a record means a line about that file that the filter
// could not number: most often a fatal error, and never to be lost.
#pragma once

#include "decode/severity.h"
#include "decode/stream_reader.h"

#include <string_view>

// A message as the forms show it. File, Text and Kind are the raw stream
// bytes (AppendShown converts and escapes them), but where OwnWords says
// that Text is the decoder's own words (AppendWords shows them): an
// unnumbered message read from a stream, which has no words for it.
struct ShownMessage {
	long long Offset;      // where its record begins
	std::string_view File; // the last file record's name
	unsigned Line;         // 0 for an unnumbered message
	unsigned Column;       // 0 for an unnumbered message
	std::string_view Text;
	::Level Level;
	std::string_view Kind; // the text before the first " : "; empty for a summary line
	bool Unnumbered;       // a file record that no message follows: a line without a line number
	bool OwnWords;         // Text is the decoder's words, not the assembler's
	bool NoFile;           // an unnumbered message whose file field is no DOS file name: a
	                       // line of the assembler's own with a " : " (a banner), a note
};

// What an unnumbered message says.
inline constexpr std::string_view UnnumberedText =
    "a message without a usable line number (asmfilter-explain shows the line)";

// True for a summary line: a message at column 1, the filter's way of
// passing on the assembler's closing lines.
bool IsSummary(const ShownMessage &message);

// The message of a message record.
ShownMessage MessageOf(const StreamRecord &record);

// The file record last read while no message has followed it yet; its name
// is copied, since the reader reuses its own.
struct UnnumberedFiles {
	bool Pending;
	long long Offset;
	size_t Length;
	char File[MaxTextLength];
};

// Where the messages go, one at a time; their views are valid for the call.
using MessageSink = void (*)(const ShownMessage &message, void *context);

// Forgets any file record read before: a new stream begins.
void StartUnnumbered(UnnumberedFiles &files);

// Gives sink the messages a record completes, in the stream's order: before
// any record but a message, the unnumbered message of a file record that no
// message followed; for a message record, its message.
void MessagesOfRecord(UnnumberedFiles &files, const StreamRecord &record, MessageSink sink, void *context);

// Gives sink the unnumbered message of the last file record, when the
// stream ended well and no message followed it.
void MessagesAtEnd(UnnumberedFiles &files, const StreamEnd &end, MessageSink sink, void *context);

// Gives sink the unnumbered message of the file record just given, with the
// words of its line, which an assembler's log has and the stream has not:
// its level and kind come from them, as a message's do from its text. An
// unnumbered message whose file field is no DOS file name (IsDosFileName) is
// no file's message but a line such as a banner: a note, whatever its words.
void MessagesOfWords(UnnumberedFiles &files, std::string_view words, MessageSink sink, void *context);
