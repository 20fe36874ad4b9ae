// File names from the stream shown as the paths of the host files they mean.
// The assembler is a DOS program: it names files as DOS has them
// (BOOT.ASM, INC\DISK.INC, C:\PROJ\MAIN.ASM), while the host's files are
// boot.asm and inc/disk.inc. Each part of such a name is looked up in its
// host folder, so that an editor opens the file a message is about.
#pragma once

#include <string>
#include <string_view>

// How a form shows the two kinds of text a path is made of: bytes from the
// stream (converted from the code page) and the host's own bytes (names
// found in the host's folders, the folders the user gave).
struct TextShowing {
	void (*Stream)(std::string &out, std::string_view raw);
	void (*Host)(std::string &out, std::string_view bytes);
};

// As on a line, and inside a JSON string.
extern const TextShowing PlainShowing;
extern const TextShowing JsonShowing;

// The longest folder a user may give, in bytes: the host's longest path.
inline constexpr size_t MaxFolderLength = 4095;

// Where names are looked up: the folder relative names start in (null: the
// current folder) and the host folder of each DOS drive A to Z (null: not
// given).
struct NameFolders {
	const char *Dir = nullptr;
	const char *Drives[26] = {};
};

// Turns the lookup on, with these folders (whose texts must outlive it).
// Comes after OpenCodePage, whose letters it learns, and before the
// sandbox; what it keeps of the lookups is a fixed amount of memory that
// does not grow.
void StartNameLookup(const NameFolders &folders);

// Turns the lookup off and forgets what was looked up (in-process runs).
void StopNameLookup();

// Appends a file name from the stream: with the lookup on, as the path of
// the host file it means (see the README for the rules); otherwise, and for
// a name too long to look up, as the stream has it.
void AppendFileName(std::string &out, std::string_view raw, const TextShowing &showing);
