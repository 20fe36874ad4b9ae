// The lookup of DOS file names in the host's folders, and their display.
// What was looked up is kept in two fixed tables: the result for each of
// the recent names, and the listings of the folders looked in, so that a
// stream that repeats a few names, or names many that do not exist, lists
// each folder once. Nothing is allocated: both tables are static, and a table
// that is full is overwritten or emptied.
#include "shown/file_name.h"
#include "shown/code_page.h"
#include "shown/escape.h"
#include "shown/folder_listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// ---- How a form shows the pieces of a path.

static void StreamPlain(std::string &out, std::string_view raw)
{
	AppendShown(out, raw, EscapeStyle::Plain);
}

static void HostPlain(std::string &out, std::string_view bytes)
{
	AppendHostShown(out, bytes, EscapeStyle::Plain);
}

static void StreamJson(std::string &out, std::string_view raw)
{
	AppendShown(out, raw, EscapeStyle::Json);
}

static void HostJson(std::string &out, std::string_view bytes)
{
	AppendHostShown(out, bytes, EscapeStyle::Json);
}

const TextShowing PlainShowing = {StreamPlain, HostPlain};
const TextShowing JsonShowing = {StreamJson, HostJson};

// ---- Limits.

// A longer name from the stream is shown as written (the filter writes at
// most 255 bytes).
static constexpr size_t MaxLookedUpName = 1024;
// The longest name a folder holds, in bytes.
static constexpr size_t MaxNameLength = 255;
// The longest path the host opens, with its closing 0.
static constexpr size_t MaxHostPath = 4096;
// The parts found, joined: a part's UTF-8 takes at most four bytes for each
// byte of the stream's part, a separator one for one.
static constexpr size_t MaxFoundLength = 4 * MaxLookedUpName;

// ---- The settings.

static bool LookupOn;
static NameFolders Folders;

// Whether a code point is a character of the code page, for the code
// points that can have a case partner (below U+0500).
static constexpr unsigned CasedRange = 0x500;
static bool InCodePage[CasedRange];

// ---- Case.

// The lower-case partner of an upper-case letter from Latin-1, Latin
// Extended-A, Greek and Cyrillic; any other code point as it is. Every
// partner takes as many UTF-8 bytes as its letter, so that names that differ
// only in case have the same length.
static unsigned SimpleLower(unsigned cp)
{
	if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
	    (cp >= 0x410 && cp <= 0x42F))
		return cp + 0x20;
	if ((cp >= 0x100 && cp <= 0x137 && cp != 0x130) || (cp >= 0x14A && cp <= 0x177))
		return cp | 1; // an even upper case, the odd lower case after it
	if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
		return cp + (cp & 1); // an odd upper case, the even lower case after it
	if (cp == 0x178)
		return 0xFF;
	if (cp == 0x386)
		return 0x3AC;
	if (cp >= 0x388 && cp <= 0x38A)
		return cp + 0x25;
	if (cp == 0x38C)
		return 0x3CC;
	if (cp == 0x38E || cp == 0x38F)
		return cp + 0x3F;
	if (cp >= 0x400 && cp <= 0x40F)
		return cp + 0x50;
	return cp;
}

// The code point as compared without regard to case: ASCII letters and the
// code page's own letters folded to lower case.
static unsigned Folded(unsigned cp)
{
	if (cp >= 'A' && cp <= 'Z')
		return cp + 0x20;
	if (cp >= 0x80 && cp < CasedRange && InCodePage[cp])
		return SimpleLower(cp);
	return cp;
}

// The code point of the UTF-8 sequence at s[i], advancing i. A byte that
// begins no sequence stands for itself, above every code point.
static unsigned NextCodePoint(std::string_view s, size_t &i)
{
	unsigned char b = static_cast<unsigned char>(s[i]);
	size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
	if (b < 0x80 || length == 1 || i + length > s.size()) {
		++i;
		return b < 0x80 ? b : 0x110000 + b;
	}
	unsigned cp = b & (0x7Fu >> length);
	for (size_t k = 1; k < length; ++k) {
		unsigned char c = static_cast<unsigned char>(s[i + k]);
		if ((c & 0xC0) != 0x80) {
			++i;
			return 0x110000 + b;
		}
		cp = cp << 6 | (c & 0x3Fu);
	}
	i += length;
	return cp;
}

// True when a and b differ at most in the case of their letters.
static bool EqualButCase(std::string_view a, std::string_view b)
{
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size()) {
		if (Folded(NextCodePoint(a, i)) != Folded(NextCodePoint(b, j)))
			return false;
	}
	return i == a.size() && j == b.size();
}

// The lead bytes of the code page's characters that take the byte after
// them whole, even a 5C: in Shift-JIS, Big5 and GBK the second byte of a
// character may be 5C, which is then no folder separator.
static bool TakesNextByte[256];

// Learns which bytes from 80 on begin a character that takes a 5C after
// them: such a pair converts to one character.
static void LearnLeadBytes()
{
	for (unsigned b = 0x80; b <= 0xFF; ++b) {
		char pair[2] = {static_cast<char>(b), '\\'};
		const char *in = pair;
		size_t inLeft = 2;
		char converted[16];
		bool bad = false;
		StartConversion();
		size_t n = ConvertSome(in, inLeft, converted, sizeof converted, bad);
		size_t i = 0;
		if (!bad && inLeft == 0 && n > 0)
			NextCodePoint(std::string_view(converted, n), i);
		TakesNextByte[b] = !bad && inLeft == 0 && n > 0 && i == n;
	}
}

// Where the next folder separator (5C) is in raw from the character start
// from on, stepping over the second bytes of two-byte characters; npos when
// there is none.
static size_t FindSeparator(std::string_view raw, size_t from)
{
	size_t i = from;
	while (i < raw.size()) {
		unsigned char b = static_cast<unsigned char>(raw[i]);
		if (b == '\\')
			return i;
		i += TakesNextByte[b] ? 2 : 1;
	}
	return std::string_view::npos;
}

// Learns which code points the code page holds, one byte at a time. A page
// in which no byte from 80 on stands alone (UTF-8 and other multi-byte
// pages) may hold any letter.
static void LearnCodePage()
{
	std::memset(InCodePage, 0, sizeof InCodePage);
	bool anyAlone = false;
	for (unsigned b = 0x80; b <= 0xFF; ++b) {
		char byte = static_cast<char>(b);
		const char *in = &byte;
		size_t inLeft = 1;
		char converted[16];
		bool bad = false;
		StartConversion();
		size_t n = ConvertSome(in, inLeft, converted, sizeof converted, bad);
		if (bad || inLeft != 0 || n == 0)
			continue;
		size_t i = 0;
		unsigned cp = NextCodePoint(std::string_view(converted, n), i);
		anyAlone = true;
		if (i == n && cp < CasedRange)
			InCodePage[cp] = true;
	}
	if (!anyAlone)
		std::fill(InCodePage, InCodePage + CasedRange, true);
	LearnLeadBytes();
}

// ---- The names of one folder.

// The name sought in a folder and the best one found so far: the same bytes
// win at once, otherwise the first in byte order of those that differ only
// in case.
struct NameSearch {
	std::string_view Sought;
	bool Found;
	bool Exact;
	size_t BestLength;
	char Best[MaxNameLength];
};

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

// ---- The folders listed: their paths and names, one after the other in an
// arena, each name behind a byte with its length. When the arena or the
// table is full, both are emptied and filled anew; a folder whose names do
// not fit into the empty arena is looked at through a bitmap (below).

static constexpr size_t ArenaSize = 512 * 1024;
static constexpr size_t MaxFolders = 256;

struct ListedFolder {
	std::uint64_t Hash;
	size_t PathAt, PathLength;
	size_t NamesAt, NamesLength;
	bool Readable; // false: the folder could not be opened or read
};

static char Arena[ArenaSize];
static size_t ArenaUsed;
static ListedFolder Listed[MaxFolders];
static size_t ListedCount;

// FNV-1a: the tables' keys are short texts.
static std::uint64_t HashOf(std::string_view bytes)
{
	std::uint64_t h = 14695981039346656037u;
	for (char c : bytes)
		h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
	return h;
}

static void ForgetFolders()
{
	ArenaUsed = 0;
	ListedCount = 0;
}

// Puts bytes into the arena; false when they do not fit.
static bool Keep(const void *bytes, size_t n)
{
	if (n > ArenaSize - ArenaUsed)
		return false;
	std::memcpy(Arena + ArenaUsed, bytes, n);
	ArenaUsed += n;
	return true;
}

// Keeps one listed name; a name that does not fit spoils the listing.
static void KeepListed(std::string_view name, void *context)
{
	bool &fits = *static_cast<bool *>(context);
	if (!fits || name.size() > MaxNameLength)
		return;
	unsigned char length = static_cast<unsigned char>(name.size());
	fits = ArenaSize - ArenaUsed > name.size() && Keep(&length, 1) && Keep(name.data(), name.size());
}

// Lists a folder into the arena: its entry, or null when its names do not
// fit even into the empty arena.
static const ListedFolder *ListIntoArena(const char *path, std::uint64_t hash)
{
	std::string_view pathText(path);
	for (int attempt = 0; attempt < 2; ++attempt) {
		if (attempt == 1) {
			if (ListedCount == 0)
				return nullptr;
			ForgetFolders();
		}
		if (ListedCount == MaxFolders)
			continue;
		size_t start = ArenaUsed;
		if (!Keep(pathText.data(), pathText.size()))
			continue;
		ListedFolder folder = {hash, start, pathText.size(), ArenaUsed, 0, true};
		bool fits = true;
		folder.Readable = ListFolder(path, KeepListed, &fits);
		if (!fits) {
			ArenaUsed = start;
			continue;
		}
		if (!folder.Readable)
			ArenaUsed = folder.NamesAt;
		folder.NamesLength = ArenaUsed - folder.NamesAt;
		Listed[ListedCount] = folder;
		return &Listed[ListedCount++];
	}
	return nullptr;
}

// The listed folder at path, listed now if it was not yet; null when it is
// too large to keep.
static const ListedFolder *FolderAt(const char *path)
{
	std::string_view pathText(path);
	std::uint64_t hash = HashOf(pathText);
	for (size_t k = 0; k < ListedCount; ++k) {
		const ListedFolder &f = Listed[k];
		if (f.Hash == hash && std::string_view(Arena + f.PathAt, f.PathLength) == pathText)
			return &f;
	}
	return ListIntoArena(path, hash);
}

// ---- A folder too large for the arena. Its names cannot be kept, but a
// bitmap of their hashes, folded as the case-blind comparison folds them, is:
// a name whose bit is clear is not in the folder, and only a name whose bit
// is set makes the folder be listed again. One such folder is known at a
// time, the last one met.

static constexpr size_t LargeFolderBits = 1 << 19; // 64 KiB
static unsigned char LargeFolderNames[LargeFolderBits / 8];
static char LargeFolderPath[MaxHostPath];
static bool LargeFolderKnown;

// FNV-1a over the folded code points, so that names that differ only in case
// hash alike.
static std::uint64_t FoldedHash(std::string_view name)
{
	std::uint64_t h = 14695981039346656037u;
	for (size_t i = 0; i < name.size();)
		h = (h ^ Folded(NextCodePoint(name, i))) * 1099511628211u;
	return h;
}

// A name has two bits in the bitmap, from the two halves of its hash: with
// the bitmap a tenth full, one name in a hundred that is not there still
// needs a listing.
static size_t BitOf(std::uint64_t hash, int half)
{
	return static_cast<size_t>((half == 0 ? hash : hash >> 32) % LargeFolderBits);
}

static bool BitSet(size_t bit)
{
	return (LargeFolderNames[bit / 8] & 1u << (bit % 8)) != 0;
}

static bool IsTheLargeFolder(const char *path)
{
	return LargeFolderKnown && std::strcmp(path, LargeFolderPath) == 0;
}

// Marks one listed name in the bitmap and considers it for the search.
static void MarkAndConsider(std::string_view name, void *context)
{
	std::uint64_t hash = FoldedHash(name);
	for (int half = 0; half < 2; ++half) {
		size_t bit = BitOf(hash, half);
		LargeFolderNames[bit / 8] = static_cast<unsigned char>(LargeFolderNames[bit / 8] | 1u << (bit % 8));
	}
	Consider(name, *static_cast<NameSearch *>(context));
}

// Looks for the name in a folder too large for the arena: through the
// bitmap when it is the one known, else by listing it into a new bitmap.
static bool FindInLargeFolder(const char *path, NameSearch &search)
{
	if (IsTheLargeFolder(path)) {
		std::uint64_t hash = FoldedHash(search.Sought);
		if (!BitSet(BitOf(hash, 0)) || !BitSet(BitOf(hash, 1)))
			return false;
		return ListFolder(path, ConsiderListed, &search) && search.Found;
	}
	size_t length = std::strlen(path);
	LargeFolderKnown = false;
	if (length >= sizeof LargeFolderPath)
		return ListFolder(path, ConsiderListed, &search) && search.Found;
	std::memset(LargeFolderNames, 0, sizeof LargeFolderNames);
	bool listed = ListFolder(path, MarkAndConsider, &search);
	std::memcpy(LargeFolderPath, path, length + 1);
	LargeFolderKnown = listed;
	return listed && search.Found;
}

// Looks for the name in the folder at path; true when it is there.
static bool FindInFolder(const char *path, NameSearch &search)
{
	if (IsTheLargeFolder(path))
		return FindInLargeFolder(path, search);
	const ListedFolder *folder = FolderAt(path);
	if (folder == nullptr)
		return FindInLargeFolder(path, search);
	if (!folder->Readable)
		return false;
	const char *p = Arena + folder->NamesAt;
	const char *end = p + folder->NamesLength;
	while (p < end && !search.Exact) {
		size_t length = static_cast<unsigned char>(*p);
		Consider(std::string_view(p + 1, length), search);
		p += 1 + length;
	}
	return search.Found;
}

// ---- A name resolved.

// How a name is shown: as written (Root -1), or from a folder (Root 0 the
// folder of relative names, 1 to 26 a drive's) with the parts found and the
// rest of the stream's name as written.
struct Resolution {
	int Root;
	bool AnyFound;
	std::string_view Found; // joined with the host's separator
	size_t RestStart;       // where the rest begins in the raw name
};

// The folder a root stands for, as the user gave it; empty for the current
// folder.
static std::string_view RootFolder(int root)
{
	const char *folder = root == 0 ? Folders.Dir : Folders.Drives[root - 1];
	return folder == nullptr ? std::string_view() : std::string_view(folder);
}

// Converts a part of a name to UTF-8; false when a byte does not convert or
// the result is longer than any name a folder holds.
static bool ConvertPart(std::string_view part, char (&converted)[MaxNameLength], size_t &length)
{
	const char *in = part.data();
	size_t inLeft = part.size();
	length = 0;
	StartConversion();
	while (inLeft > 0) {
		bool bad = false;
		size_t n = ConvertSome(in, inLeft, converted + length, sizeof converted - length, bad);
		length += n;
		if (bad || n == 0)
			return false;
	}
	return true;
}

// Appends text to a fixed buffer; false when it does not fit.
static bool AppendTo(char *buffer, size_t capacity, size_t &length, std::string_view text)
{
	if (text.size() > capacity - length)
		return false;
	std::memcpy(buffer + length, text.data(), text.size());
	length += text.size();
	return true;
}

static char FoundText[MaxFoundLength];
static char FolderPath[MaxHostPath];

// Finds the host's spelling of a part of a name (already UTF-8) in the
// folder at FolderPath[0..pathLength); false when it is not there.
static bool FindPart(size_t pathLength, NameSearch &search)
{
	if (!HostNamesKeepCase()) {
		std::memcpy(search.Best, search.Sought.data(), search.Sought.size());
		search.BestLength = search.Sought.size();
		return true;
	}
	// The folder's path ends in a 0 while it is listed; a path too long to
	// open finds nothing.
	if (pathLength >= sizeof FolderPath)
		return false;
	FolderPath[pathLength] = 0;
	return FindInFolder(FolderPath, search);
}

// Looks up the parts of a name from first on, from the root folder on. Each
// part is sought in the folder the parts before it lead to; "." and ".."
// and empty parts are kept as they are. The first part not found ends the
// lookup.
static void LookUpParts(std::string_view raw, size_t first, Resolution &r)
{
	std::string_view root = RootFolder(r.Root);
	char separator[1] = {HostFolderSeparator()};
	size_t pathLength = 0, foundLength = 0;
	AppendTo(FolderPath, sizeof FolderPath, pathLength, root.empty() ? "." : root);
	size_t p = first;
	bool more = p < raw.size();
	while (more) {
		size_t end = FindSeparator(raw, p);
		if (end == std::string_view::npos)
			end = raw.size();
		std::string_view part = raw.substr(p, end - p);
		NameSearch search;
		search.Found = search.Exact = false;
		search.BestLength = 0;
		std::string_view name = part;
		if (!(part.empty() || part == "." || part == "..")) {
			char converted[MaxNameLength];
			size_t convertedLength = 0;
			if (!ConvertPart(part, converted, convertedLength))
				break;
			search.Sought = std::string_view(converted, convertedLength);
			if (!FindPart(pathLength, search))
				break;
			name = std::string_view(search.Best, search.BestLength);
		}
		size_t before = foundLength;
		if ((r.AnyFound && !AppendTo(FoundText, sizeof FoundText, foundLength, {separator, 1})) ||
		    !AppendTo(FoundText, sizeof FoundText, foundLength, name)) {
			foundLength = before;
			break;
		}
		r.AnyFound = true;
		if (!AppendTo(FolderPath, sizeof FolderPath, pathLength, {separator, 1}) ||
		    !AppendTo(FolderPath, sizeof FolderPath, pathLength, name))
			pathLength = sizeof FolderPath;
		more = end < raw.size();
		p = more ? end + 1 : raw.size();
		r.RestStart = p;
	}
	r.Found = std::string_view(FoundText, foundLength);
}

// Resolves a name: its root from a drive letter or a leading backslash,
// then its parts.
static void Resolve(std::string_view raw, Resolution &r)
{
	r.Root = -1;
	r.AnyFound = false;
	r.Found = {};
	r.RestStart = raw.size();
	if (raw.empty() || raw.size() > MaxLookedUpName)
		return;
	size_t first = 0;
	unsigned char letter = static_cast<unsigned char>(raw[0]) & 0xDF;
	if (raw.size() >= 2 && raw[1] == ':' && letter >= 'A' && letter <= 'Z') {
		if (Folders.Drives[letter - 'A'] == nullptr)
			return; // a drive not given
		r.Root = 1 + (letter - 'A');
		first = raw.size() > 2 && raw[2] == '\\' ? 3 : 2;
	} else if (raw[0] == '\\') {
		return; // from a root of a drive not named
	} else {
		r.Root = 0;
	}
	r.RestStart = first;
	LookUpParts(raw, first, r);
}

// ---- The names resolved lately, by a hash of their bytes; a name that
// lands on a taken slot takes it over. Only names of 1 to 255 bytes are
// kept (all the filter writes).

static constexpr size_t NameSlots = 256;
static constexpr size_t MaxKeptName = 255;
static constexpr size_t MaxKeptFound = 1024;

struct NameSlot {
	unsigned Generation; // in use when it is the lookup's generation
	bool AnyFound;
	signed char Root;
	unsigned char RawLength;
	unsigned short RestStart;
	unsigned short FoundLength;
	char Raw[MaxKeptName];
	char Found[MaxKeptFound];
};

static NameSlot Names[NameSlots];
// Turning the lookup off forgets every slot by starting a new generation
// rather than by clearing them: the table is only touched where it is used,
// so that a short run pays for no page of it.
static unsigned Generation = 1;

// The resolution of raw: from its slot, or looked up now and kept there.
static Resolution Resolved(std::string_view raw)
{
	Resolution r;
	if (raw.empty() || raw.size() > MaxKeptName) {
		Resolve(raw, r);
		return r;
	}
	NameSlot &slot = Names[HashOf(raw) % NameSlots];
	if (slot.Generation == Generation && std::string_view(slot.Raw, slot.RawLength) == raw) {
		r.Root = slot.Root;
		r.AnyFound = slot.AnyFound;
		r.Found = std::string_view(slot.Found, slot.FoundLength);
		r.RestStart = slot.RestStart;
		return r;
	}
	Resolve(raw, r);
	if (r.Found.size() <= MaxKeptFound) {
		slot.Generation = Generation;
		slot.AnyFound = r.AnyFound;
		slot.Root = static_cast<signed char>(r.Root);
		slot.RawLength = static_cast<unsigned char>(raw.size());
		slot.RestStart = static_cast<unsigned short>(r.RestStart);
		slot.FoundLength = static_cast<unsigned short>(r.Found.size());
		std::memcpy(slot.Raw, raw.data(), raw.size());
		if (!r.Found.empty())
			std::memcpy(slot.Found, r.Found.data(), r.Found.size());
	}
	return r;
}

// ---- Turning the lookup on and off.

void StartNameLookup(const NameFolders &folders)
{
	StopNameLookup();
	Folders = folders;
	LearnCodePage();
	LookupOn = true;
}

void StopNameLookup()
{
	LookupOn = false;
	Folders = NameFolders();
	ForgetFolders();
	LargeFolderKnown = false;
	++Generation;
}

// ---- The display.

// The root folder as the user gave it, the parts found, then the rest of
// the stream's parts as written, with the host's separator between them
// (none after a folder given with one at its end).
void AppendFileName(std::string &out, std::string_view raw, const TextShowing &showing)
{
	if (!LookupOn) {
		showing.Stream(out, raw);
		return;
	}
	Resolution r = Resolved(raw);
	if (r.Root < 0) {
		showing.Stream(out, raw);
		return;
	}
	char separator = HostFolderSeparator();
	bool separate = false; // a separator goes before the next piece
	std::string_view root = RootFolder(r.Root);
	if (!root.empty()) {
		showing.Host(out, root);
		separate = root.back() != separator;
	}
	if (r.AnyFound) {
		if (separate)
			out += separator;
		showing.Host(out, r.Found);
		separate = true;
	}
	size_t p = r.RestStart;
	bool more = p < raw.size();
	while (more) {
		size_t end = FindSeparator(raw, p);
		if (end == std::string_view::npos)
			end = raw.size();
		if (separate)
			out += separator;
		showing.Stream(out, raw.substr(p, end - p));
		separate = true;
		more = end < raw.size();
		p = end + 1;
	}
}
