// SPDX-License-Identifier: MIT
// A message record made a message, and the file records no message follows.
#include "decode/messages.h"
#include "shown/dos_name.h"

#include <cstring>

static constexpr unsigned SummaryColumn = 1;
static constexpr unsigned NoColumn = 256; // a diagnostic's

bool IsSummary(const ShownMessage &message)
{
	return !message.Unnumbered && message.Column == SummaryColumn;
}

ShownMessage MessageOf(const StreamRecord &record)
{
	return {record.Offset,
	        record.File,
	        record.Line,
	        record.Column,
	        record.Text,
	        LevelOf(record.Column, record.Text),
	        KindOf(record.Column, record.Text),
	        false,
	        false,
	        false};
}

void StartUnnumbered(UnnumberedFiles &files)
{
	files.Pending = false;
	files.Length = 0;
}

// Gives sink the unnumbered message of the file record noted last, when no
// message followed it, and forgets it. Its text is the decoder's own words,
// or its line's, from which its level and kind come as a message's do; a
// file field that is no DOS file name makes it a note, a line such as the
// assembler's banner rather than a fatal error. An empty one is the main
// file before a main-file line named it (a DOS program's run-time error
// first in the log), not a banner's words.
static void TakeUnnumbered(UnnumberedFiles &files, std::string_view text, bool ownWords, MessageSink sink,
                           void *context)
{
	if (!files.Pending)
		return;
	files.Pending = false;
	std::string_view file(files.File, files.Length);
	bool noFile = NamesNoFile(file);
	Level level = noFile ? Level::Note : ownWords ? Level::Error : LevelOf(NoColumn, text);
	ShownMessage message = {files.Offset,
	                        file,
	                        0,
	                        0,
	                        text,
	                        level,
	                        ownWords ? std::string_view() : KindOf(NoColumn, text),
	                        true,
	                        ownWords,
	                        noFile};
	sink(message, context);
}

void MessagesOfRecord(UnnumberedFiles &files, const StreamRecord &record, MessageSink sink, void *context)
{
	if (record.Kind == RecordKind::Message) {
		files.Pending = false;
		sink(MessageOf(record), context);
		return;
	}
	TakeUnnumbered(files, UnnumberedText, true, sink, context);
	if (record.Kind != RecordKind::File)
		return;
	files.Pending = true;
	files.Offset = record.Offset;
	files.Length = record.File.size();
	std::memcpy(files.File, record.File.data(), record.File.size());
}

void MessagesAtEnd(UnnumberedFiles &files, const StreamEnd &end, MessageSink sink, void *context)
{
	if (end.Kind == StreamEndKind::Complete)
		TakeUnnumbered(files, UnnumberedText, true, sink, context);
}

void MessagesOfWords(UnnumberedFiles &files, std::string_view words, MessageSink sink, void *context)
{
	TakeUnnumbered(files, words, false, sink, context);
}
