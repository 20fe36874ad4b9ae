// SPDX-License-Identifier: MIT
// A message record made a message, and the file records no message follows.
#include "decode/messages.h"

#include <cstring>

static constexpr unsigned SummaryColumn = 1;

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
	        false};
}

void StartUnnumbered(UnnumberedFiles &files)
{
	files.Pending = false;
	files.Length = 0;
}

void NoteRecord(UnnumberedFiles &files, const StreamRecord &record)
{
	if (record.Kind == RecordKind::Message) {
		files.Pending = false;
		return;
	}
	if (record.Kind != RecordKind::File)
		return;
	files.Pending = true;
	files.Offset = record.Offset;
	files.Length = record.File.size();
	std::memcpy(files.File, record.File.data(), record.File.size());
}

bool TakeUnnumbered(UnnumberedFiles &files, ShownMessage &message)
{
	if (!files.Pending)
		return false;
	files.Pending = false;
	message = {files.Offset,
	           std::string_view(files.File, files.Length),
	           0,
	           0,
	           UnnumberedText,
	           Level::Error,
	           std::string_view(),
	           true};
	return true;
}
