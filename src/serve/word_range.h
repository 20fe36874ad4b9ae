// SPDX-License-Identifier: MIT
// The word a message names, found in its source line: the assembler gives a
// line and no column, but its messages mostly name what is wrong
// (Symbol "PORTB" nicht definiert), and that word usually stands once in
// the line. Its range is what an editor underlines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A part of a line in UTF-16 code units, as the protocol counts columns.
struct WordRange {
	bool Found = false; // false: the whole line
	unsigned Start = 0;
	unsigned End = 0;
};

// The range in line (UTF-8) of what message (UTF-8) names: first a text in
// double or single quotes, then a word of the message behind its kind
// (letters, digits and _ ? @ $ ., two characters or more), then a word of
// the kind behind its level (the macro's name in "Fehler (INIT) : ..."),
// that stands exactly once as a whole word, compared without regard to case as DOS assemblers compare names.
// A match in the line's comment (behind a ';' outside quotes) counts only when nothing before it matches. Not
// found when nothing matches.
WordRange FindWordRange(std::string_view message, std::string_view line);

// Converts a text of the stream's code page to UTF-8 (a byte that does not
// convert as U+FFFD, one column): for the source line and the message.
// Uses the code page's converter, so one thread at a time.
void AppendConverted(std::string &out, std::string_view raw);

// A source file as the build read it, loaded once for the messages that
// follow one another about it: its lines in the code page's bytes.
struct SourceFile {
	std::string Path;           // what was loaded (or tried)
	bool Readable = false;      // a file of text that could be read
	std::string Bytes;          // up to a 0x1A, at most MaxSourceBytes
	std::vector<size_t> Starts; // where each line begins
};

// Larger source files keep their messages on whole lines.
inline constexpr size_t MaxSourceBytes = 16 << 20;

// Loads path into file unless it holds it already. A file that cannot be
// read, is larger than MaxSourceBytes or holds a zero byte (no text) is
// not Readable.
void LoadSourceFile(SourceFile &file, const std::string &path);

// The bytes of line number (1 for the first), without its CR LF; false past
// the file's end or when the file is not readable.
bool SourceLine(const SourceFile &file, unsigned number, std::string_view &line);

// The range of a message (raw: the stream's bytes in the code page; words:
// the program's own ASCII words) in line number of file.
WordRange MessageRange(const SourceFile &file, unsigned number, std::string_view text, bool words);
