// SPDX-License-Identifier: MIT
// A message record made a message, and the file records no message follows.
#include "decode/messages.h"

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
	        false};
}

void StartUnnumbered(UnnumberedFiles &files)
{
	files.Pending = false;
	files.Length = 0;
}

// Gives sink the unnumbered message of the file record noted last, when no
// message followed it, and forgets it.
static void TakeUnnumbered(UnnumberedFiles &files, MessageSink sink, void *context)
{
	if (!files.Pending)
		return;
	files.Pending = false;
	ShownMessage message = {files.Offset,
	                        std::string_view(files.File, files.Length),
	                        0,
	                        0,
	                        UnnumberedText,
	                        Level::Error,
	                        std::string_view(),
	                        true,
	                        true};
	sink(message, context);
}

void MessagesOfRecord(UnnumberedFiles &files, const StreamRecord &record, MessageSink sink, void *context)
{
	if (record.Kind == RecordKind::Message) {
		files.Pending = false;
		sink(MessageOf(record), context);
		return;
	}
	TakeUnnumbered(files, sink, context);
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
		TakeUnnumbered(files, sink, context);
}

void MessagesOfWords(UnnumberedFiles &files, std::string_view words, MessageSink sink, void *context)
{
	if (!files.Pending)
		return;
	files.Pending = false;
	ShownMessage message = {files.Offset,
	                        std::string_view(files.File, files.Length),
	                        0,
	                        0,
	                        words,
	                        LevelOf(NoColumn, words),
	                        KindOf(NoColumn, words),
	                        true,
	                        false};
	sink(message, context);
}
