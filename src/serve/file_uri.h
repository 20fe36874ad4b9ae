// The files of diagnostics as the protocol names them: absolute file: URIs
// (RFC 3986 percent-encoding), made from the stream's file names exactly as
// the decoder resolves them; and the workspace folder read from the client's
// URI.
#pragma once

#include "shown/file_name.h"

#include <string>
#include <string_view>

// Readies the naming for one build: the lookup with these folders (absolute
// paths, whose texts must outlive it) when resolve, otherwise names as the
// stream has them; a name that is still relative then starts at workspace.
// Comes after OpenCodePage. Each build starts the lookup anew, so that files
// made since the last one are found.
void StartUriNaming(const NameFolders &folders, bool resolve, const std::string &workspace);

// Appends the absolute file: URI of the host file the stream's name raw
// means.
void AppendDiagnosticUri(std::string &out, std::string_view raw);

// The host path of a file: URI (percent-decoded; on Windows with its drive
// and backslashes); false for another scheme or a host other than
// localhost.
bool PathOfFileUri(std::string_view uri, std::string &path);

// True when path is absolute on this host.
bool IsAbsolutePath(std::string_view path);

// path when it is absolute, else folder joined with it.
std::string AbsolutePath(const std::string &folder, const std::string &path);
