// SPDX-License-Identifier: MIT
// The host file a DOS file name from the stream means. The assembler is a
// DOS program: it names files as DOS has them (BOOT.ASM, INC\DISK.INC,
// C:\PROJ\MAIN.ASM), while the host's files are boot.asm and inc/disk.inc.
// A name is taken from its root folder with "." and ".." taken out, and
// each of its parts is looked up in its host folder, so that one file always
// has one path: the same whichever way the stream spells it.
#pragma once

#include <cstddef>
#include <string_view>

// The longest folder a user may give, in bytes: the host's longest path.
inline constexpr size_t MaxFolderLength = 4095;

// Where names start: the folder relative names start in (null: the current
// folder) and the host folder of each DOS drive A to Z (null: not given).
// With LookUp false every name is shown as the stream has it.
struct NameFolders {
	const char *Dir = nullptr;
	const char *Drives[26] = {};
	bool LookUp = true;
};

// A folder given that cannot be used, for the usage error that says so.
struct NameFolderTrouble {
	const char *Option; // "--dir" or "--drive"; null for the current folder
	const char *Folder; // as given; null for the current folder
	int Error;          // the system's error number
};

// Learns the current folder and, with the lookup on, finds the folders
// given, and the code page's letters (so it comes after OpenCodePage). False
// when a folder given is no folder that exists, or the current folder cannot
// be found while names are looked up. Comes before the sandbox; what it keeps
// of the lookups is a fixed amount of memory that does not grow.
bool StartHostPaths(const NameFolders &folders, NameFolderTrouble &trouble);

// Turns the lookup off and forgets the folders listed.
void StopHostPaths();

// A name as a host path: an absolute folder (the root's, then the parts
// found, in the host's spelling), then the parts not found as the stream has
// them. AsWritten: the name is not taken as a host path at all (the lookup
// is off, a drive not given, a name from a root of no drive, a name too long
// to look up).
struct HostPath {
	bool AsWritten;
	std::string_view Absolute;    // the host's bytes, with the host's separator
	size_t RelativeAt;            // where the path from the current folder begins in
	                              // Absolute; npos when the file is not inside it
	const std::string_view *Rest; // the parts not found, raw; valid until the next call
	size_t RestCount;
};

// Resolves raw; path's views are valid until the next call.
void ResolveName(std::string_view raw, HostPath &path);

// Whether names are looked up (else every one is shown as written).
bool NamesLookedUp();

// The current folder as an absolute path; empty when it is not known.
std::string_view CurrentFolder();

// The absolute folder relative names start in; empty when it is not known.
std::string_view NamesFolder();

// Whether --dir named the folder relative names start in.
bool DirGiven();

// The absolute host folder --drive gave for drive 0 (A:) to 25 (Z:); empty
// when none was given.
std::string_view DriveFolder(int drive);
