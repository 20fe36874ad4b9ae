// SPDX-License-Identifier: MIT
// The output forms and the dispatcher in front of them: a switch over the
// form, called for the stream's beginning, each record and its end.
#pragma once

#include "decode/messages.h"
#include "decode/severity.h"
#include "decode/stream_reader.h"

#include <string>
#include <string_view>

enum class OutputForm { Lines, Json, Records, Sarif, Github };

// One decoding of a stream into a form: what is left out, and the most
// serious level shown.
struct Decoding {
	OutputForm Form;
	bool NoSummary;  // summary lines are left out (all forms but the records)
	bool AnyMessage; // a message was shown
	::Level Highest; // the most serious level of those shown
	UnnumberedFiles Unnumbered;
};

// BeginDecoding comes before the first byte is read, DecodeRecord for each
// record as it is complete, and EndDecoding once, whatever the end. A file
// record that no message follows gets its unnumbered message just before
// the record after it, or at the end of a stream that ends well.
void BeginDecoding(Decoding &decoding, OutputForm form, bool noSummary);
void DecodeRecord(Decoding &decoding, const StreamRecord &record);
void EndDecoding(Decoding &decoding, const StreamEnd &end);

// An assembler's log has the words of a line that could not be numbered:
// they come right after its file record, and give its unnumbered message at
// once.
void DecodeWords(Decoding &decoding, std::string_view words);

// The forms.
void LinesMessage(const ShownMessage &message);
// Appends a line's place, level and text, and its end, after its file.
void AppendLineAfterFile(std::string &out, const ShownMessage &message);
void JsonMessage(const ShownMessage &message);
void RecordsSignature();
void RecordsFile(long long offset, std::string_view name);
void RecordsMessage(const ShownMessage &message);
void RecordsEnd(const StreamEnd &end);
void SarifBegin();
void SarifMessage(const ShownMessage &message);
void SarifSummary(const ShownMessage &message);
void SarifEnd(const StreamEnd &end);
void GithubMessage(const ShownMessage &message);
void GithubSummary(const ShownMessage &message);
void GithubEnd(const StreamEnd &end);
