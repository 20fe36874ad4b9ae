// SPDX-License-Identifier: MIT
// A name resolved, and what its parts not found say about the options.
#include "shown/name_reach.h"
#include "shown/code_page.h"
#include "shown/host_path.h"

#include <cstdio>

NameReach WhereNameLeads(std::string_view raw)
{
	NameReach reach = {NameLeads::NotLookedUp, 0, {}};
	if (!NamesLookedUp() || raw.empty())
		return reach;
	unsigned char letter = static_cast<unsigned char>(raw[0]) & 0xDF;
	bool drive = raw.size() >= 2 && raw[1] == ':' && letter >= 'A' && letter <= 'Z';
	HostPath path;
	ResolveName(raw, path);
	if (path.AsWritten) {
		// A drive not given; a DOS root of no drive or a name too long to
		// look up is shown as written whatever the options say.
		if (drive && DriveFolder(letter - 'A').empty())
			reach = {NameLeads::NoDrive, static_cast<char>(letter), {}};
		return reach;
	}
	if (path.RestCount == 0) {
		reach.Leads = NameLeads::ToAFile;
		return reach;
	}
	if (drive)
		return {NameLeads::NotInDrive, static_cast<char>(letter), DriveFolder(letter - 'A')};
	return {DirGiven() ? NameLeads::NotInDir : NameLeads::NotInCurrent, 0, NamesFolder()};
}

bool LeadsNowhere(const NameReach &reach)
{
	return reach.Leads != NameLeads::ToAFile && reach.Leads != NameLeads::NotLookedUp;
}

// The name as a line shows it: converted from the code page, a byte that
// would not show (or does not convert) as \xHH; cut to fit.
static void ShowName(char *out, size_t size, std::string_view raw)
{
	char converted[1024];
	size_t length = 0;
	bool whole =
	    raw.size() < sizeof converted / 4 && ConvertWhole(raw, converted, sizeof converted, length);
	std::string_view text = whole ? std::string_view(converted, length) : raw;
	size_t at = 0;
	for (char c : text) {
		unsigned char b = static_cast<unsigned char>(c);
		if (at + 5 >= size)
			break;
		if (b < 0x20 || b == 0x7F || (!whole && b >= 0x80))
			at += static_cast<size_t>(std::snprintf(out + at, size - at, "\\x%02X", b));
		else
			out[at++] = c;
	}
	out[at] = 0;
}

void SayWhereNameLeads(char *text, size_t size, std::string_view raw, const NameReach &reach)
{
	char name[256];
	ShowName(name, sizeof name, raw);
	int folder = static_cast<int>(reach.Folder.size());
	switch (reach.Leads) {
	case NameLeads::NoDrive:
		std::snprintf(text, size,
		              "%s names drive %c:, which no --drive gives: its messages name no host file "
		              "(--drive %c=DIR names the folder that stands for drive %c:)",
		              name, reach.Drive, reach.Drive, reach.Drive);
		return;
	case NameLeads::NotInDrive:
		std::snprintf(
		    text, size,
		    "%s is not in the folder --drive gives for drive %c: (%.*s): its messages name no "
		    "host file (--drive %c=DIR names the folder that stands for drive %c:)",
		    name, reach.Drive, folder, reach.Folder.data(), reach.Drive, reach.Drive);
		return;
	case NameLeads::NotInDir:
		std::snprintf(text, size,
		              "%s is not in the folder --dir gives (%.*s): its messages name no host file "
		              "(--dir DIR names the folder the assembler ran in)",
		              name, folder, reach.Folder.data());
		return;
	case NameLeads::NotInCurrent:
		std::snprintf(
		    text, size,
		    "%s is not in the current folder (%.*s): its messages name no host file (--dir "
		    "DIR names the folder the assembler ran in, --drive X=DIR the folder of drive X:)",
		    name, folder, reach.Folder.data());
		return;
	case NameLeads::ToAFile:
	case NameLeads::NotLookedUp:
		std::snprintf(text, size, "%s leads to a host file", name);
		return;
	}
}
