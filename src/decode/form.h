// The output forms and the dispatcher in front of them: a switch over the
// form, called for the stream's beginning, each record and its end.
#pragma once

#include "decode/severity.h"
#include "decode/stream_reader.h"

#include <string_view>

enum class OutputForm { Lines, Json, Records, Sarif, Github };

// A message as the forms show it. File, Text and Kind are the raw stream
// bytes (AppendShown converts and escapes them).
struct ShownMessage {
	long long Offset;      // where its record begins
	std::string_view File; // the last file record's name
	unsigned Line;
	unsigned Column;
	std::string_view Text;
	::Level Level;
	std::string_view Kind; // the text before the first " : "; empty for a summary line
};

// Dispatch. BeginForm comes before the first byte is read and EndForm once,
// whatever the end; the others as each record is complete.
void BeginForm(OutputForm form);
void ShowSignature(OutputForm form);
void ShowFileRecord(OutputForm form, long long offset, std::string_view name);
void ShowMessage(OutputForm form, const ShownMessage &message);
void EndForm(OutputForm form, const StreamEnd &end);

// The forms.
void LinesMessage(const ShownMessage &message);
void JsonMessage(const ShownMessage &message);
void RecordsSignature();
void RecordsFile(long long offset, std::string_view name);
void RecordsMessage(const ShownMessage &message);
void RecordsEnd(const StreamEnd &end);
void SarifBegin();
void SarifMessage(const ShownMessage &message);
void SarifEnd(const StreamEnd &end);
void GithubMessage(const ShownMessage &message);
void GithubEnd(const StreamEnd &end);
