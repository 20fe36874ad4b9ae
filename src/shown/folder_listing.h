// SPDX-License-Identifier: MIT
// The host's folders as the name lookup sees them: the names one folder
// holds. One file per platform provides them, chosen by the build.
#pragma once

#include <cstddef>
#include <string_view>

// Calls each(name, context) for every name in the folder at path, "." and
// ".." left out. False when the folder cannot be opened or read to its end.
// Opens the folder for reading only and allocates nothing, so that it may run
// in the decoder's sandbox.
bool ListFolder(const char *path, void (*each)(std::string_view name, void *context), void *context);

// True where the host ignores the case of names (Windows): two paths that
// differ only in the case of their letters name one file there.
bool HostNamesIgnoreCase();

// The character between folders in a path shown on this host.
char HostFolderSeparator();

// The current folder as an absolute path, written as HostFolderPath writes
// a folder, into path[0..size) with a 0 after it: true, or false with the
// system's error number.
bool HostCurrentFolder(char *path, size_t size, int &error);

// The absolute path of the folder given, with no "." or ".." left in it and
// its symbolic links followed, spelt as the host spells its folders (on
// Windows in their own case), into path[0..size) with a 0 after it: true,
// or false with the system's error number when it cannot be found or is no
// folder.
bool HostFolderPath(const char *given, char *path, size_t size, int &error);
