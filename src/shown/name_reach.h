// SPDX-License-Identifier: MIT
// Whether a file name from the stream leads to a host file, and when it does
// not, which option would have led it there: a log's C:\ names with no
// --drive for that drive, a --drive folder that does not hold them, a
// relative name not in the folder the assembler is taken to have run in
// (--dir). A tool says so once; the decoder on standard error, the language
// server as a message to the editor.
#pragma once

#include <cstddef>
#include <string_view>

enum class NameLeads {
	ToAFile,      // every part found: the name is a host file's (or folder's)
	NotLookedUp,  // the lookup is off, or nothing an option gives would help (a DOS root
	              // of no drive, a name too long)
	NoDrive,      // a drive letter that no --drive gives
	NotInDrive,   // not in the --drive folder given for its drive
	NotInDir,     // a relative name not in the --dir folder given
	NotInCurrent, // a relative name not in the current folder, with no --dir
};

struct NameReach {
	NameLeads Leads;
	char Drive;              // the drive letter, for NoDrive and NotInDrive
	std::string_view Folder; // the folder looked in (absolute), for NotIn*
};

// Where raw leads, resolved as the decoder shows it. Resolves the name anew,
// so a HostPath from an earlier ResolveName is no longer valid after it;
// Folder is valid until the lookup stops.
NameReach WhereNameLeads(std::string_view raw);

// True when the reach is nowhere, with an option that would help.
bool LeadsNowhere(const NameReach &reach);

// Writes into text[0..size), with a 0 after it, one line without the
// program's name saying that raw leads nowhere and what would help, such as
// "C:\INC\IO.INC names drive C:, which no --drive gives: its messages name no
// host file (--drive C=DIR names the folder that stands for drive C:)".
void SayWhereNameLeads(char *text, size_t size, std::string_view raw, const NameReach &reach);
