// SPDX-License-Identifier: MIT
// The display of file names, and the names shown lately. A name met again
// costs a hash and a compare: what it was shown as, in the form it was shown
// in, is kept in a fixed table of slots and appended as it stands. Nothing is
// allocated: the table and its arena are static, and a name met for the first
// time is shown straight into the output and kept from there.
#include "shown/file_name.h"
#include "shown/escape.h"
#include "shown/folder_listing.h"
#include "shown/name_case.h"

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

// ---- Paths in a form.

// Appends what follows the host's part host of a path resolved, which is
// already there: the parts not found, each through the showing, with the
// host's separator between them (through the showing too). The current
// folder itself is ".".
static void AppendRest(std::string &out, std::string_view host, const HostPath &path,
                       const TextShowing &showing)
{
	const char separator[1] = {HostFolderSeparator()};
	bool separate = !host.empty() && host.back() != separator[0];
	for (size_t k = 0; k < path.RestCount; ++k) {
		if (separate)
			showing.Host(out, std::string_view(separator, 1));
		showing.Stream(out, path.Rest[k]);
		separate = true;
	}
	if (host.empty() && path.RestCount == 0)
		showing.Host(out, ".");
}

// Appends the path of a name resolved: the host's part (from the current
// folder when the file is inside it), then the parts not found.
static void ShowPath(std::string &out, std::string_view raw, const TextShowing &showing)
{
	HostPath path;
	ResolveName(raw, path);
	if (path.AsWritten) {
		showing.Stream(out, raw);
		return;
	}
	std::string_view host =
	    path.RelativeAt == std::string_view::npos ? path.Absolute : path.Absolute.substr(path.RelativeAt);
	if (!host.empty())
		showing.Host(out, host);
	AppendRest(out, host, path, showing);
}

// ---- Paths as URIs.

// The unreserved bytes, which a URI's path segment holds as they are.
static bool KeptInSegment(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~';
}

// Appends the host's bytes of a path: each separator as '/', each segment's
// bytes percent-encoded but the unreserved ones.
static void HostInUri(std::string &out, std::string_view bytes)
{
	char separator = HostFolderSeparator();
	size_t p = 0;
	while (p <= bytes.size()) {
		size_t end = bytes.find(separator, p);
		if (end == std::string_view::npos)
			end = bytes.size();
		AppendWords(out, bytes.substr(p, end - p), KeptInSegment);
		if (end < bytes.size())
			AppendWords(out, "/");
		p = end + 1;
	}
}

// Appends "file://" and an absolute host path: a drive's path as /C:/...,
// a share's \\server\share\... as //server/share/..., a POSIX path as it is.
static void AbsoluteUri(std::string &out, std::string_view absolute)
{
	char separator = HostFolderSeparator();
	AppendWords(out, "file://");
	if (absolute.size() >= 2 && absolute[1] == ':') {
		AppendWords(out, "/");
		AppendWords(out, absolute.substr(0, 2));
		absolute.remove_prefix(2);
	} else if (absolute.size() >= 2 && absolute[0] == separator && absolute[1] == separator) {
		absolute.remove_prefix(2);
	}
	HostInUri(out, absolute);
}

// Appends "file://" and an absolute folder's path with its closing '/'.
static void AbsoluteFolderUri(std::string &out, std::string_view folder)
{
	AbsoluteUri(out, folder);
	if (folder.back() != HostFolderSeparator())
		AppendWords(out, "/");
}

// Appends one part of the stream's name as a segment.
static void StreamSegment(std::string &out, std::string_view raw)
{
	AppendShown(out, raw, EscapeStyle::Uri, KeptInSegment);
}

// A path's pieces in a URI: the host's separators as '/'.
static const TextShowing UriShowing = {StreamSegment, HostInUri};

// Appends a name shown as written as segments: its separators as '/', a
// backslash at its start, which names a DOS root, percent-encoded.
static void WrittenSegments(std::string &out, std::string_view raw)
{
	size_t p = 0;
	if (!raw.empty() && raw[0] == '\\') {
		AppendWords(out, "%5C");
		p = 1;
	}
	while (p <= raw.size()) {
		size_t end = FindSeparator(raw, p);
		if (end == std::string_view::npos)
			end = raw.size();
		StreamSegment(out, raw.substr(p, end - p));
		if (end < raw.size())
			AppendWords(out, "/");
		p = end + 1;
	}
}

// The URI of a name; true when it is a relative reference.
static bool ShowUri(std::string &out, std::string_view raw, bool relativeWhenInside)
{
	HostPath path;
	ResolveName(raw, path);
	if (path.AsWritten) {
		std::string_view folder = NamesFolder();
		if (!raw.empty() && raw[0] == '/') {
			// A host's absolute path, as a POSIX host reads it.
			AppendWords(out, "file://");
			WrittenSegments(out, raw);
			return false;
		}
		if (relativeWhenInside || folder.empty()) {
			WrittenSegments(out, raw);
			return true;
		}
		AbsoluteFolderUri(out, folder);
		WrittenSegments(out, raw);
		return false;
	}
	bool relative = relativeWhenInside && path.RelativeAt != std::string_view::npos;
	std::string_view host = relative ? path.Absolute.substr(path.RelativeAt) : path.Absolute;
	if (relative)
		HostInUri(out, host);
	else
		AbsoluteUri(out, host);
	AppendRest(out, host, path, UriShowing);
	return relative;
}

void AppendPathFileUri(std::string &out, std::string_view absolute)
{
	AbsoluteUri(out, absolute);
}

bool AppendCurrentFolderUri(std::string &out)
{
	std::string_view current = CurrentFolder();
	if (current.empty())
		return false;
	AbsoluteFolderUri(out, current);
	return true;
}

// ---- The names shown lately, by a hash of their bytes and the form they
// were shown in: a table of slots, each naming where its name and what it
// showed as stand in an arena. A name probes eight slots and, when all are
// taken, takes over the first; when the arena is full, every name is
// forgotten and it fills anew. Only names of 1 to 255 bytes are kept (all
// the filter writes), and only what shows in at most MaxKeptShown bytes.

static constexpr size_t NameSlots = 4096;
static constexpr size_t Probes = 8;
static constexpr size_t MaxKeptName = 255;
static constexpr size_t MaxKeptShown = 4096;
static constexpr size_t NamesArenaSize = 1024 * 1024;

struct NameSlot {
	unsigned Generation; // in use when it is the table's generation
	bool Relative;       // a URI: a relative reference
	unsigned short RawLength;
	unsigned short ShownLength;
	unsigned At;      // where the name's bytes, then what it showed as, stand in the arena
	const void *Form; // the showing, or the kind of URI
};

static NameSlot Names[NameSlots];
static char NamesArena[NamesArenaSize];
static size_t NamesArenaUsed;
// Forgetting every slot starts a new generation rather than clearing them:
// the table is only touched where it is used, so that a short run pays for
// no page of it.
static unsigned Generation = 1;

// The two kinds of URI, as forms of the table: only their addresses count.
static char RelativeUri, AbsoluteUriForm;

// The slot that holds raw in form, or null; free is set to the slot a new
// one would take.
static const NameSlot *FindSlot(std::string_view raw, const void *form, NameSlot *&free)
{
	size_t home = static_cast<size_t>(BytesHash(raw) % NameSlots);
	free = nullptr;
	for (size_t k = 0; k < Probes; ++k) {
		NameSlot &slot = Names[(home + k) % NameSlots];
		if (slot.Generation != Generation) {
			if (free == nullptr)
				free = &slot;
			continue;
		}
		if (slot.Form == form && slot.RawLength == raw.size() &&
		    std::memcmp(NamesArena + slot.At, raw.data(), raw.size()) == 0)
			return &slot;
	}
	if (free == nullptr)
		free = &Names[home];
	return nullptr;
}

static std::string_view ShownOf(const NameSlot &slot)
{
	return std::string_view(NamesArena + slot.At + slot.RawLength, slot.ShownLength);
}

// Keeps what raw showed as in form, when it fits; a full arena is emptied
// first, with every slot.
static void Keep(NameSlot *slot, std::string_view raw, const void *form, std::string_view shown,
                 bool relative)
{
	if (shown.size() > MaxKeptShown)
		return;
	if (NamesArenaSize - NamesArenaUsed < raw.size() + shown.size()) {
		++Generation;
		NamesArenaUsed = 0;
	}
	slot->Generation = Generation;
	slot->Form = form;
	slot->Relative = relative;
	slot->RawLength = static_cast<unsigned short>(raw.size());
	slot->ShownLength = static_cast<unsigned short>(shown.size());
	slot->At = static_cast<unsigned>(NamesArenaUsed);
	std::memcpy(NamesArena + NamesArenaUsed, raw.data(), raw.size());
	std::memcpy(NamesArena + NamesArenaUsed + raw.size(), shown.data(), shown.size());
	NamesArenaUsed += raw.size() + shown.size();
}

// Whether a name can be kept.
static bool Keepable(std::string_view raw)
{
	return !raw.empty() && raw.size() <= MaxKeptName;
}

// What was appended to out since before, when none of it has been written
// out in between (a long name into a full buffer); empty otherwise.
static std::string_view AppendedSince(const std::string &out, size_t before, unsigned long writeOuts)
{
	if (ShownWriteOuts() != writeOuts || out.size() < before)
		return std::string_view();
	return std::string_view(out).substr(before);
}

void AppendFileName(std::string &out, std::string_view raw, const TextShowing &showing)
{
	// A name shown as written costs no more than a lookup in the table.
	if (!NamesLookedUp()) {
		showing.Stream(out, raw);
		return;
	}
	if (!Keepable(raw)) {
		ShowPath(out, raw, showing);
		return;
	}
	NameSlot *free = nullptr;
	if (const NameSlot *slot = FindSlot(raw, &showing, free)) {
		AppendWords(out, ShownOf(*slot));
		return;
	}
	size_t before = out.size();
	unsigned long writeOuts = ShownWriteOuts();
	ShowPath(out, raw, showing);
	std::string_view shown = AppendedSince(out, before, writeOuts);
	if (!shown.empty())
		Keep(free, raw, &showing, shown, false);
}

bool AppendFileUri(std::string &out, std::string_view raw, bool relativeWhenInside)
{
	if (!Keepable(raw))
		return ShowUri(out, raw, relativeWhenInside);
	const void *form = relativeWhenInside ? &RelativeUri : &AbsoluteUriForm;
	NameSlot *free = nullptr;
	if (const NameSlot *slot = FindSlot(raw, form, free)) {
		AppendWords(out, ShownOf(*slot));
		return slot->Relative;
	}
	size_t before = out.size();
	unsigned long writeOuts = ShownWriteOuts();
	bool relative = ShowUri(out, raw, relativeWhenInside);
	std::string_view shown = AppendedSince(out, before, writeOuts);
	if (!shown.empty())
		Keep(free, raw, form, shown, relative);
	return relative;
}

// ---- Turning the lookup on and off.

bool StartNameLookup(const NameFolders &folders, NameFolderTrouble &trouble)
{
	StopNameLookup();
	return StartHostPaths(folders, trouble);
}

void StopNameLookup()
{
	StopHostPaths();
	++Generation;
	NamesArenaUsed = 0;
}
