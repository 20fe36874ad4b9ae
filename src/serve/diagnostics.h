// SPDX-License-Identifier: MIT
// The diagnostics of one build, gathered by file, and their publication:
// every file with diagnostics gets all of them in one message, as they come
// during the build and once more at its end if they changed, and a file
// that had diagnostics after the last build and has none now gets an empty
// list at the end. Summary lines are no diagnostics: they are kept apart for
// the build's log. What is kept is bounded, whatever the build prints.
#pragma once

#include "decode/messages.h"
#include "serve/word_range.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The most diagnostics published for one file; the rest are counted, and
// said in one note after them.
inline constexpr size_t MaxDiagnosticsPerFile = 1000;

// The most diagnostics kept over all files of a build, and the most bytes of
// their texts; the rest are counted, and said in one note on the first file.
inline constexpr size_t MaxDiagnosticsInAll = 20000;
inline constexpr size_t MaxTextBytesInAll = 4 << 20;

// The most summary lines kept for the build's log.
inline constexpr size_t MaxSummaryLines = 20;

// A message as it was read: its text's raw bytes, and those of the
// assembler's console line it came from, are kept in the set's store, and
// converted only when published.
struct StoredMessage {
	const char *Text;
	unsigned TextLength;
	const char *Console; // the console line, raw; null for a stream's message
	unsigned ConsoleLength;
	unsigned short Line;
	unsigned short Column;
	::Level Level;
	bool Words;      // the decoder's own words, not the stream's bytes
	WordRange Range; // the word it names in its source line, when found
};

struct FileDiagnostics {
	std::string Uri;
	std::string Path;                    // the host path the URI names; empty when none
	std::string Raw;                     // the stream's name first met for it
	std::vector<StoredMessage> Messages; // at most MaxDiagnosticsPerFile
	size_t More = 0;                     // how many more were left out
	bool Changed = true;                 // since it was last published
	size_t Hovers = 0;                   // messages whose hovers are kept
	std::unique_ptr<SourceFile> Source;  // loaded for the first message that needs it
};

// The most bytes of source files loaded for one build's ranges; past them
// messages keep their whole lines.
inline constexpr size_t MaxSourceBytesInAll = 64 << 20;

// The texts of the messages, in blocks that never move.
inline constexpr size_t TextBlockSize = 1 << 20;

struct DiagnosticSet {
	std::vector<FileDiagnostics> Files;            // in the order first named
	std::unordered_map<std::string, size_t> ByUri; // their places in Files
	std::string LastRaw;                           // the last file name met
	size_t LastFile = 0;                           // its place in Files
	bool AnyFile = false;                          // LastRaw is set
	std::vector<std::unique_ptr<char[]>> Blocks;   // the texts
	size_t BlockUsed = TextBlockSize;              // of the last block
	size_t Kept = 0;                               // diagnostics kept, over all files
	size_t TextBytes = 0;                          // the bytes of their texts
	size_t LeftOutInAll = 0;                       // left out by the bounds over all files
	size_t Errors = 0, Warnings = 0, Notes = 0;    // every diagnostic, left out or not
	std::vector<std::string> Summary;              // the first summary lines, as shown on a line
	size_t SummaryLeftOut = 0;                     // the others
	std::string_view Console;                      // the console line the next messages come from
	size_t SourceBytes = 0;                        // of the source files loaded
	std::string Build; // the build's command, for the hovers published while it runs
};

// Adds a message to the DiagnosticSet given as context (StartUriNaming has
// been called): a summary line to its summary, any other as a diagnostic of
// the file its name means; a MessageSink.
void AddDiagnostic(const ShownMessage &message, void *context);

// Whether any diagnostic was added (left out or not).
bool AnyDiagnostic(const DiagnosticSet &set);

// Publishes the files whose diagnostics changed since they were last
// published, each with its whole list, during a build; their hovers say the
// set's Build, which has not ended yet.
void PublishChanged(DiagnosticSet &set);

// Publishes the set at the build's end: each file whose list changed since
// it was last published, then an empty list for each of published (the
// files published with diagnostics after the last build) that has none now.
// published becomes the files of this set.
// Each diagnostic's hover says build (the command and its status) after its
// console line.
void PublishDiagnostics(DiagnosticSet &set, std::vector<std::string> &published, std::string_view build);
