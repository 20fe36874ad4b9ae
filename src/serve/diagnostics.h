// SPDX-License-Identifier: MIT
// The diagnostics of one build, gathered by file, and their publication:
// every file with diagnostics gets all of them in one message, and a file
// that had diagnostics after the last build and has none now an empty list.
#pragma once

#include "decode/messages.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The most diagnostics published for one file; the rest are counted, and
// said in one note after them.
inline constexpr size_t MaxDiagnosticsPerFile = 1000;

// A message as it was read: its text's raw bytes are kept in the set's
// store, and converted only when published.
struct StoredMessage {
	const char *Text;
	unsigned TextLength;
	unsigned short Line;
	unsigned short Column;
	::Level Level;
	bool Words; // the decoder's own words, not the stream's bytes
};

struct FileDiagnostics {
	std::string Uri;
	std::vector<StoredMessage> Messages; // at most MaxDiagnosticsPerFile
	size_t More = 0;                     // how many more were left out
};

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
	size_t Errors = 0, Warnings = 0, Notes = 0;    // every message, left out or not
};

// Adds a message as a diagnostic of the file its name means to the
// DiagnosticSet given as context (StartUriNaming has been called); a
// MessageSink.
void AddDiagnostic(const ShownMessage &message, void *context);

// Publishes the set: each file's diagnostics, then an empty list for each of
// published (the files published with diagnostics before) that has none now.
// published becomes the files of this set.
void PublishDiagnostics(const DiagnosticSet &set, std::vector<std::string> &published);
