// SPDX-License-Identifier: MIT
// File names from the stream shown as the paths of the host files they mean
// (see host_path.h): relative to the current folder when the file is inside
// it, else absolute, so that one file is always one path, and an editor
// opens the file a message is about.
#pragma once

#include "shown/host_path.h"

#include <string>
#include <string_view>

// How a form shows the two kinds of text a path is made of: bytes from the
// stream (converted from the code page) and the host's own bytes (the
// folders and the names found in them, the separators).
struct TextShowing {
	void (*Stream)(std::string &out, std::string_view raw);
	void (*Host)(std::string &out, std::string_view bytes);
};

// As on a line, and inside a JSON string.
extern const TextShowing PlainShowing;
extern const TextShowing JsonShowing;

// Turns the names on, with these folders (whose texts must outlive it): see
// StartHostPaths. Comes after OpenCodePage and before the sandbox.
bool StartNameLookup(const NameFolders &folders, NameFolderTrouble &trouble);

// Turns the lookup off and forgets every name and folder (in-process runs,
// and a new build in a long-running program).
void StopNameLookup();

// Appends a file name from the stream as its host path, the host's bytes and
// the stream's each shown as the form shows them; a name shown as written
// is shown as the stream has it.
void AppendFileName(std::string &out, std::string_view raw, const TextShowing &showing);

// Appends a file name as a URI (RFC 3986) made from the bytes themselves:
// each byte of the host's path outside the unreserved set percent-encoded,
// the separators as '/', the stream's parts converted and percent-encoded, a
// byte that does not convert as %HH of that byte. A file inside the current
// folder gives, when relativeWhenInside, a relative reference from that
// folder; any other an absolute file: URI (file:///C:/x/y.asm on Windows).
// A name shown as written is a relative reference (with relativeWhenInside)
// or taken from the folder of relative names. Gives true when it wrote a
// relative reference.
bool AppendFileUri(std::string &out, std::string_view raw, bool relativeWhenInside);

// Appends the file: URI of an absolute host path, made as AppendFileUri
// makes one.
void AppendPathFileUri(std::string &out, std::string_view absolute);

// Appends the current folder as a file: URI with its closing '/', the base
// of the relative references; false, with nothing appended, when the
// current folder is not known.
bool AppendCurrentFolderUri(std::string &out);
