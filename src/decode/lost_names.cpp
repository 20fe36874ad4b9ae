// SPDX-License-Identifier: MIT
// The names checked, by their bytes' hashes in an open table; the first one
// that leads nowhere, copied, with where it leads.
#include "decode/lost_names.h"
#include "shown/name_case.h"
#include "shown/name_reach.h"

#include <cstdint>
#include <cstring>

static constexpr size_t Slots = 4096; // emptied when half full
static std::uint64_t Checked[Slots];  // 0: free
static size_t CheckedCount;
static bool Watching;
static bool Found;
static NameReach FoundReach;
static char FoundName[1024];
static size_t FoundLength;

void StartWatchingNames(bool watch)
{
	if (CheckedCount > 0)
		std::memset(Checked, 0, sizeof Checked);
	CheckedCount = 0;
	Watching = watch;
	Found = false;
}

// Notes the name's hash; false when it was noted before.
static bool FirstTime(std::string_view raw)
{
	std::uint64_t hash = BytesHash(raw) | 1;
	size_t slot = static_cast<size_t>(hash % Slots);
	while (Checked[slot] != 0) {
		if (Checked[slot] == hash)
			return false;
		slot = (slot + 1) % Slots;
	}
	if (CheckedCount == Slots / 2) {
		std::memset(Checked, 0, sizeof Checked);
		CheckedCount = 0;
		slot = static_cast<size_t>(hash % Slots);
	}
	Checked[slot] = hash;
	++CheckedCount;
	return true;
}

void WatchName(std::string_view raw)
{
	if (!Watching || Found || raw.size() > sizeof FoundName || !FirstTime(raw))
		return;
	NameReach reach = WhereNameLeads(raw);
	if (!LeadsNowhere(reach))
		return;
	Found = true;
	FoundReach = reach;
	FoundLength = raw.size();
	std::memcpy(FoundName, raw.data(), raw.size());
}

bool LostNameWarning(char *text, size_t size)
{
	if (!Found)
		return false;
	SayWhereNameLeads(text, size, std::string_view(FoundName, FoundLength), FoundReach);
	return true;
}
