// SPDX-License-Identifier: MIT
// The files of diagnostics as the protocol names them: absolute file: URIs
// (RFC 3986 percent-encoding), made from the stream's file names exactly as
// the decoder resolves them; and the workspace folder read from the client's
// URI.
#pragma once

#include "shown/file_name.h"

#include <string>
#include <string_view>

// Readies the naming for one build: the names looked up from these folders
// (absolute paths, whose texts must outlive it; folders.Dir the one relative
// names start in, also for a name taken as written) when folders.LookUp,
// otherwise taken as the stream has them. Comes after OpenCodePage. Each
// build starts the lookup anew, so that files made since the last one are
// found. False, with the decoder's words in problem, when a folder given is
// no folder. workspace is the folder as the client names it.
bool StartUriNaming(const NameFolders &folders, const std::string &workspace, std::string &problem);

// The host file the stream's name raw means, as the decoder resolves it,
// resolved once: its absolute file: URI and its host path (empty when the
// URI names no path here). A file inside the workspace is named from the
// workspace as the client names it, even where the system spells that
// folder otherwise (through a symbolic link, in other case), so that the
// client finds its own documents.
void NameDiagnosticFile(std::string_view raw, std::string &uri, std::string &path);

// The host path of a file: URI in any of RFC 8089's forms (file:/p,
// file:///p, file://localhost/p; percent-decoded; on Windows with its drive
// and backslashes, and another host as a share); false for another scheme,
// or on POSIX a host other than localhost.
bool PathOfFileUri(std::string_view uri, std::string &path);

// True when path is absolute on this host.
bool IsAbsolutePath(std::string_view path);

// path when it is absolute, else folder joined with it.
std::string AbsolutePath(const std::string &folder, const std::string &path);
