// SPDX-License-Identifier: MIT
// What the last build published, kept for what the client asks after it:
// each file's last list, published again when the client opens the file
// (a client keeps no diagnostics for a file it has not opened), and the
// texts behind each diagnostic's range, for hover. Kept under a lock of its
// own: the builds' thread keeps, the protocol's thread asks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a hover on a diagnostic's range shows: its text, then the build.
struct HoverText {
	unsigned Line;    // counted from 0
	unsigned Start;   // its first column, in UTF-16 code units
	unsigned End;     // the column after it ...
	bool ToLineEnd;   // ... or the whole rest of the line
	std::string Text; // UTF-8, without the build
};

// Sends body, the publication of uri's list, and keeps it; an empty list
// (cleared) forgets the file's hovers as well. Under the lock, so that a
// list published again never overtakes a newer one.
void SendPublication(const std::string &uri, std::string_view body, bool cleared);

// Keeps the hover texts of uri's diagnostics that follow those kept so far
// (with first, in place of those before: a new build's first), and build,
// the line each of uri's hovers ends with (the command, and how it ended or
// that it runs).
void KeepHovers(const std::string &uri, std::vector<HoverText> hovers, bool first, std::string_view build);

// Sends the last list published for the file uri names (compared by its
// path, so that the client's spelling of the URI need not be the server's);
// nothing when there is none.
void PublishAgain(std::string_view uri);

// The hover texts of the diagnostics whose ranges hold the position in the
// file uri names, one after another; false when there are none.
bool HoverAt(std::string_view uri, unsigned line, unsigned character, std::string &text);
