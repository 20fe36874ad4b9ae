// SPDX-License-Identifier: MIT
// A DOS name taken apart: its root (a drive's folder, or the folder of
// relative names), its parts with "." and ".." taken out as text, before
// anything is looked up, then each part sought in the folder the parts
// before it lead to. From the first part not found (or not converted), the
// rest is kept as the stream has it.
#include "shown/host_path.h"
#include "shown/code_page.h"
#include "shown/folder_cache.h"
#include "shown/folder_listing.h"
#include "shown/name_case.h"

#include <cstring>

// The longest path the host opens, with its closing 0.
static constexpr size_t MaxHostPath = MaxFolderLength + 1;
// A longer name from the stream is shown as written (the filter writes at
// most 255 bytes).
static constexpr size_t MaxLookedUpName = 1024;
// A name of that length has at most this many parts.
static constexpr size_t MaxParts = MaxLookedUpName / 2 + 1;

static bool LookupOn;
static char Current[MaxHostPath];
static size_t CurrentLength;
static char GivenDir[MaxHostPath];
static const char *Dir = Current; // the current folder, or GivenDir
static size_t DirLength;
static char Drives[26][MaxHostPath];
static size_t DriveLengths[26]; // 0: not given
static bool AnyDrive;           // some length is not 0

// ---- Paths as text.

static char Separator()
{
	return HostFolderSeparator();
}

// How much of an absolute path is its root: "/", "C:\" or "\\server\share\".
static size_t RootLength(std::string_view path)
{
	char sep = Separator();
	if (path.size() >= 3 && path[1] == ':' && path[2] == sep)
		return 3;
	if (path.size() >= 2 && path[0] == sep && path[1] == sep) {
		size_t server = path.find(sep, 2);
		size_t share = server == std::string_view::npos ? server : path.find(sep, server + 1);
		return share == std::string_view::npos ? path.size() : share + 1;
	}
	return !path.empty() && path[0] == sep ? 1 : 0;
}

// Takes the last folder off an absolute path, never its root.
static void TakeLastFolder(const char *path, size_t &length)
{
	std::string_view text(path, length);
	size_t root = RootLength(text);
	size_t last = text.rfind(Separator());
	length = last == std::string_view::npos || last < root ? root : last;
}

// Appends a part to a path, with a separator unless the path ends in one;
// false when it does not fit.
static bool AppendPart(char *path, size_t &length, std::string_view part)
{
	bool separate = length > 0 && path[length - 1] != Separator();
	if (length + (separate ? 1 : 0) + part.size() >= MaxHostPath)
		return false;
	if (separate)
		path[length++] = Separator();
	std::memcpy(path + length, part.data(), part.size());
	length += part.size();
	path[length] = 0;
	return true;
}

// Whether two byte strings are the same path text: byte for byte, or where
// the host ignores case, with ASCII letters of either case.
static bool SameText(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	if (!HostNamesIgnoreCase())
		return a == b;
	for (size_t k = 0; k < a.size(); ++k) {
		unsigned char x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
		if (x != y && !((x | 0x20) == (y | 0x20) && (x | 0x20) >= 'a' && (x | 0x20) <= 'z'))
			return false;
	}
	return true;
}

// Where the path from the current folder begins in an absolute path, or
// npos when the path is not inside the current folder.
static size_t RelativeStart(std::string_view path)
{
	std::string_view current(Current, CurrentLength);
	if (current.empty() || path.size() < current.size() ||
	    !SameText(path.substr(0, current.size()), current))
		return std::string_view::npos;
	if (path.size() == current.size())
		return path.size();
	if (current.back() == Separator())
		return current.size();
	return path[current.size()] == Separator() ? current.size() + 1 : std::string_view::npos;
}

// ---- Starting and stopping.

// Finds a folder given into path; a separator at its end, beyond the root,
// is dropped.
static bool FindFolder(const char *option, const char *given, char *path, size_t &length,
                       NameFolderTrouble &trouble)
{
	int error = 0;
	if (!HostFolderPath(given, path, MaxHostPath, error)) {
		trouble = {option, given, error};
		return false;
	}
	length = std::strlen(path);
	while (length > RootLength(std::string_view(path, length)) && path[length - 1] == Separator())
		path[--length] = 0;
	return true;
}

bool StartHostPaths(const NameFolders &folders, NameFolderTrouble &trouble)
{
	StopHostPaths();
	int error = 0;
	CurrentLength = 0;
	if (HostCurrentFolder(Current, MaxHostPath, error))
		CurrentLength = std::strlen(Current);
	else if (folders.LookUp) {
		trouble = {nullptr, nullptr, error};
		return false;
	}
	Dir = Current;
	DirLength = CurrentLength;
	if (!folders.LookUp)
		return true;
	if (folders.Dir != nullptr) {
		if (!FindFolder("--dir", folders.Dir, GivenDir, DirLength, trouble))
			return false;
		Dir = GivenDir;
	}
	for (int d = 0; d < 26; ++d)
		if (folders.Drives[d] != nullptr) {
			AnyDrive = true;
			if (!FindFolder("--drive", folders.Drives[d], Drives[d], DriveLengths[d], trouble))
				return false;
		}
	LookupOn = true;
	return true;
}

void StopHostPaths()
{
	LookupOn = false;
	if (AnyDrive)
		std::memset(DriveLengths, 0, sizeof DriveLengths);
	AnyDrive = false;
	ForgetFolders();
}

bool NamesLookedUp()
{
	return LookupOn;
}

std::string_view CurrentFolder()
{
	return std::string_view(Current, CurrentLength);
}

std::string_view NamesFolder()
{
	return std::string_view(Dir, DirLength);
}

bool DirGiven()
{
	return Dir == GivenDir;
}

std::string_view DriveFolder(int drive)
{
	return std::string_view(Drives[drive], DriveLengths[drive]);
}

// ---- A name resolved.

static char Path[MaxHostPath];
static std::string_view Parts[MaxParts];

// Finds the host's spelling of a part in the folder at Path[0..length);
// false when the part is not there or does not convert. Where the host
// ignores case too, the lookup gives the file's own spelling, so that every
// spelling of a file in the stream shows as one path.
static bool FindPart(std::string_view part, size_t length, NameSearch &search)
{
	char converted[MaxNameLength];
	size_t convertedLength = 0;
	if (!ConvertWhole(part, converted, sizeof converted, convertedLength))
		return false;
	StartNameSearch(search, std::string_view(converted, convertedLength));
	return FindInFolder(Path, length, search);
}

// The root of a name: the folder it starts from into Path, and where its
// parts begin; false when it is shown as written. A relative name may go
// above its folder with "..".
static bool TakeRoot(std::string_view raw, size_t &length, size_t &first, bool &mayGoUp)
{
	unsigned char letter = static_cast<unsigned char>(raw[0]) & 0xDF;
	if (raw.size() >= 2 && raw[1] == ':' && letter >= 'A' && letter <= 'Z') {
		size_t d = letter - 'A';
		if (DriveLengths[d] == 0)
			return false; // a drive not given
		length = DriveLengths[d];
		std::memcpy(Path, Drives[d], length + 1);
		first = raw.size() > 2 && raw[2] == '\\' ? 3 : 2;
		mayGoUp = false;
		return true;
	}
	if (raw[0] == '\\' || raw[0] == '/' || DirLength == 0)
		return false; // from the root of a drive not named, or of the host
	length = DirLength;
	std::memcpy(Path, Dir, length + 1);
	first = 0;
	mayGoUp = true;
	return true;
}

// The parts of raw from first on, with "." and empty parts left out and each
// ".." taking the part before it away (or, where there is none, the root's
// last folder when mayGoUp; DOS stays at a drive's root); gives their count.
static size_t NormalParts(std::string_view raw, size_t first, size_t &length, bool mayGoUp)
{
	size_t count = 0;
	size_t p = first;
	while (p < raw.size()) {
		size_t end = FindSeparator(raw, p);
		if (end == std::string_view::npos)
			end = raw.size();
		std::string_view part = raw.substr(p, end - p);
		if (part == "..") {
			if (count > 0)
				--count;
			else if (mayGoUp)
				TakeLastFolder(Path, length);
		} else if (!part.empty() && part != ".") {
			Parts[count++] = part;
		}
		p = end + 1;
	}
	Path[length] = 0;
	return count;
}

void ResolveName(std::string_view raw, HostPath &path)
{
	path = {true, {}, std::string_view::npos, Parts, 0};
	size_t length = 0, first = 0;
	bool mayGoUp = false;
	if (!LookupOn || raw.empty() || raw.size() > MaxLookedUpName ||
	    !TakeRoot(raw, length, first, mayGoUp))
		return;
	size_t count = NormalParts(raw, first, length, mayGoUp);
	size_t found = 0;
	while (found < count) {
		NameSearch search;
		if (!FindPart(Parts[found], length, search) ||
		    !AppendPart(Path, length, std::string_view(search.Best, search.BestLength)))
			break;
		++found;
	}
	path.AsWritten = false;
	path.Absolute = std::string_view(Path, length);
	path.RelativeAt = RelativeStart(path.Absolute);
	path.Rest = Parts + found;
	path.RestCount = count - found;
}
