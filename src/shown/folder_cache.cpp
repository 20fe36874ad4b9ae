// SPDX-License-Identifier: MIT
// The folders listed: their paths and names one after the other in an arena,
// each name behind a byte with its length, found again through a table of
// their paths' hashes. Each folder kept whole has its names indexed by their
// folded hashes, in order, so that a name is looked up by its hash, whether
// it is there or not: a name the folder does not hold costs what one it
// holds costs, not a pass over all its names. A folder whose names do not fit into what is left of
// the arena is known instead by a bitmap of its names' folded hashes: a name
// whose bits are clear is not there, and only a name whose bits are set has
// the folder listed again. Several such folders are known at once, so that
// names in two large folders in turn list neither again. Each folder is
// listed in one pass, whichever way it is kept. Nothing is allocated: every
// table is static.
#include "shown/folder_cache.h"
#include "shown/folder_listing.h"
#include "shown/name_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void StartNameSearch(NameSearch &search, std::string_view sought)
{
	search.Sought = sought;
	search.Found = false;
	search.Exact = false;
	search.BestLength = 0;
}

// Takes a listed name into the search when it is a better match.
static void Consider(std::string_view name, NameSearch &search)
{
	if (search.Exact || name.size() != search.Sought.size())
		return;
	bool exact = name == search.Sought;
	if (!exact && !EqualButCase(name, search.Sought))
		return;
	if (!exact && search.Found && !(name < std::string_view(search.Best, search.BestLength)))
		return;
	std::memcpy(search.Best, name.data(), name.size());
	search.BestLength = name.size();
	search.Found = true;
	search.Exact = exact;
}

static void ConsiderListed(std::string_view name, void *context)
{
	Consider(name, *static_cast<NameSearch *>(context));
}

// ---- The folders kept whole.

static constexpr size_t ArenaSize = 1024 * 1024;
// The end of the arena is kept for paths, so that a folder met once the names
// have filled the rest is still known, by a bitmap.
static constexpr size_t PathRoom = 64 * 1024;
static constexpr size_t MaxFolders = 1024;
static constexpr size_t FolderSlots = 2 * MaxFolders; // the hash table, at most half full

// How a folder is known.
enum class Kept : unsigned char {
	Whole,      // its names are in the arena
	Unreadable, // it could not be opened or read: it holds nothing
	Large,      // its names are in the bitmap Large[LargeIndex]
};

struct ListedFolder {
	std::uint64_t Hash;
	size_t PathAt, PathLength;
	size_t NamesAt, NamesLength;
	size_t IndexAt, IndexLength; // its names' entries in NameIndex (Whole)
	Kept How;
	unsigned LargeIndex;
	unsigned LargeUse; // the large bitmap's use when this entry was made
};

static char Arena[ArenaSize];
static size_t ArenaUsed;
static ListedFolder Listed[MaxFolders];
static size_t ListedCount;
// Index + 1 of each folder in Listed, by its hash; 0: free.
static unsigned short FolderSlot[FolderSlots];

// The names of the folders kept whole, by their folded hashes: one run of
// entries a folder, in the order of the hashes. A folder whose entries do not
// fit is known by a bitmap instead.
struct IndexEntry {
	std::uint32_t Hash; // the low half of the folded hash
	std::uint32_t At;   // where the name's length byte is in the arena
};
static constexpr size_t MaxIndexEntries = 128 * 1024;
static IndexEntry NameIndex[MaxIndexEntries];
static size_t IndexUsed;

static std::uint32_t IndexHash(std::string_view name)
{
	return static_cast<std::uint32_t>(FoldedHash(name));
}

// ---- The folders known by their names' hashes.

static constexpr size_t LargeFolders = 8;
static constexpr size_t LargeFolderBits = 1 << 19; // 64 KiB each

struct LargeFolder {
	unsigned Use;   // changes each time the bitmap is given to another folder
	unsigned Stamp; // the last lookup that used it, for giving away the oldest
	unsigned char Names[LargeFolderBits / 8];
};

static LargeFolder Large[LargeFolders];
static unsigned LookupStamp;

// A name has two bits in its bitmap, from the two halves of its folded hash:
// with the bitmap a tenth full, one name in a hundred that is not there
// still needs a listing.
static size_t BitOf(std::uint64_t hash, int half)
{
	return static_cast<size_t>((half == 0 ? hash : hash >> 32) % LargeFolderBits);
}

static void MarkName(LargeFolder &large, std::string_view name)
{
	std::uint64_t hash = FoldedHash(name);
	for (int half = 0; half < 2; ++half) {
		size_t bit = BitOf(hash, half);
		large.Names[bit / 8] = static_cast<unsigned char>(large.Names[bit / 8] | 1u << (bit % 8));
	}
}

static bool MayHold(const LargeFolder &large, std::string_view name)
{
	std::uint64_t hash = FoldedHash(name);
	for (int half = 0; half < 2; ++half) {
		size_t bit = BitOf(hash, half);
		if ((large.Names[bit / 8] & 1u << (bit % 8)) == 0)
			return false;
	}
	return true;
}

// The bitmap used longest ago, emptied for a new folder.
static unsigned TakeLargeFolder()
{
	unsigned oldest = 0;
	for (unsigned k = 1; k < LargeFolders; ++k)
		if (Large[k].Stamp < Large[oldest].Stamp)
			oldest = k;
	LargeFolder &large = Large[oldest];
	++large.Use;
	large.Stamp = LookupStamp;
	std::memset(large.Names, 0, sizeof large.Names);
	return oldest;
}

// ---- Listing a folder in one pass.

// What one listing does with each name: keeps it in the arena while it fits;
// once it does not, marks it, and the names kept before it, in a bitmap.
// Every name is considered for the search.
struct Listing {
	ListedFolder *Folder;
	NameSearch *Search;
};

static void SpillIntoLarge(ListedFolder &folder)
{
	folder.How = Kept::Large;
	IndexUsed = folder.IndexAt;
	folder.LargeIndex = TakeLargeFolder();
	folder.LargeUse = Large[folder.LargeIndex].Use;
	LargeFolder &large = Large[folder.LargeIndex];
	for (size_t at = folder.NamesAt; at < ArenaUsed;) {
		size_t length = static_cast<unsigned char>(Arena[at]);
		MarkName(large, std::string_view(Arena + at + 1, length));
		at += 1 + length;
	}
	ArenaUsed = folder.NamesAt;
}

static void TakeListed(std::string_view name, void *context)
{
	Listing &listing = *static_cast<Listing *>(context);
	ListedFolder &folder = *listing.Folder;
	Consider(name, *listing.Search);
	if (name.size() > MaxNameLength)
		return;
	if (folder.How == Kept::Whole &&
	    (ArenaUsed + 1 + name.size() > ArenaSize - PathRoom || IndexUsed == MaxIndexEntries))
		SpillIntoLarge(folder);
	if (folder.How == Kept::Large) {
		MarkName(Large[folder.LargeIndex], name);
		return;
	}
	NameIndex[IndexUsed++] = {IndexHash(name), static_cast<std::uint32_t>(ArenaUsed)};
	Arena[ArenaUsed] = static_cast<char>(name.size());
	std::memcpy(Arena + ArenaUsed + 1, name.data(), name.size());
	ArenaUsed += 1 + name.size();
}

// The slot of the folder at path in the hash table: its own, or the free one
// where it would go.
static size_t SlotOf(std::string_view path, std::uint64_t hash)
{
	size_t slot = static_cast<size_t>(hash % FolderSlots);
	while (FolderSlot[slot] != 0) {
		const ListedFolder &f = Listed[FolderSlot[slot] - 1];
		if (f.Hash == hash && std::string_view(Arena + f.PathAt, f.PathLength) == path)
			break;
		slot = (slot + 1) % FolderSlots;
	}
	return slot;
}

// Lists a folder not met before, keeping what it holds; false when there is
// no room to keep even its entry, and the search alone has been done.
static bool ListNew(const char *path, std::string_view pathText, std::uint64_t hash, size_t slot,
                    NameSearch &search)
{
	if (ListedCount == MaxFolders || ArenaSize - ArenaUsed < pathText.size()) {
		ListFolder(path, ConsiderListed, &search);
		return false;
	}
	ListedFolder &folder = Listed[ListedCount];
	folder = {hash, ArenaUsed, pathText.size(), 0, 0, IndexUsed, 0, Kept::Whole, 0, 0};
	std::memcpy(Arena + ArenaUsed, pathText.data(), pathText.size());
	ArenaUsed += pathText.size();
	folder.NamesAt = ArenaUsed;
	Listing listing = {&folder, &search};
	if (!ListFolder(path, TakeListed, &listing)) {
		folder.How = Kept::Unreadable;
		ArenaUsed = folder.NamesAt;
		IndexUsed = folder.IndexAt;
		search.Found = false;
	}
	folder.NamesLength = folder.How == Kept::Whole ? ArenaUsed - folder.NamesAt : 0;
	folder.IndexLength = folder.How == Kept::Whole ? IndexUsed - folder.IndexAt : 0;
	std::sort(NameIndex + folder.IndexAt, NameIndex + folder.IndexAt + folder.IndexLength,
	          [](const IndexEntry &a, const IndexEntry &b) { return a.Hash < b.Hash; });
	FolderSlot[slot] = static_cast<unsigned short>(++ListedCount);
	return true;
}

bool FindInFolder(const char *path, size_t length, NameSearch &search)
{
	++LookupStamp;
	std::string_view pathText(path, length);
	std::uint64_t hash = BytesHash(pathText);
	size_t slot = SlotOf(pathText, hash);
	if (FolderSlot[slot] == 0) {
		ListNew(path, pathText, hash, slot, search);
		return search.Found;
	}
	ListedFolder &folder = Listed[FolderSlot[slot] - 1];
	if (folder.How == Kept::Unreadable)
		return false;
	if (folder.How == Kept::Large) {
		LargeFolder &large = Large[folder.LargeIndex];
		if (large.Use != folder.LargeUse) {
			// Its bitmap went to another folder: the folder is listed anew
			// into a bitmap of its own.
			folder.LargeIndex = TakeLargeFolder();
			folder.LargeUse = Large[folder.LargeIndex].Use;
			Listing listing = {&folder, &search};
			return ListFolder(path, TakeListed, &listing) && search.Found;
		}
		large.Stamp = LookupStamp;
		if (!MayHold(large, search.Sought))
			return false;
		return ListFolder(path, ConsiderListed, &search) && search.Found;
	}
	// The names with the sought name's folded hash: the name itself, those
	// that differ only in its case, and now and then another.
	const IndexEntry *first = NameIndex + folder.IndexAt;
	const IndexEntry *last = first + folder.IndexLength;
	std::uint32_t nameHash = IndexHash(search.Sought);
	const IndexEntry *entry = std::lower_bound(
	    first, last, nameHash, [](const IndexEntry &e, std::uint32_t h) { return e.Hash < h; });
	for (; entry < last && entry->Hash == nameHash && !search.Exact; ++entry) {
		const char *p = Arena + entry->At;
		Consider(std::string_view(p + 1, static_cast<unsigned char>(*p)), search);
	}
	return search.Found;
}

// No entry is left that names a bitmap, so the bitmaps need no clearing: a
// run touches only the pages it uses.
void ForgetFolders()
{
	if (ListedCount > 0)
		std::memset(FolderSlot, 0, sizeof FolderSlot);
	ArenaUsed = 0;
	IndexUsed = 0;
	ListedCount = 0;
}
