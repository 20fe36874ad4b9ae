// SPDX-License-Identifier: MIT
// Pieces of a host tool's command line that more than one tool takes: an
// option's value, and the folders of the name lookup (--dir, --drive).
#pragma once

#include "shown/host_path.h"

#include <cstddef>

// The value of an option given as "--name VALUE" or "--name=VALUE", or null
// when argv[i] is not that option. Advances i past a separate value; sets
// missing when there is none.
const char *OptionValue(const char *name, int argc, char **argv, int &i, bool &missing);

// Checks a folder given to option (--dir or --drive): not empty, and no
// longer than a path the host opens. False with the problem written to
// problem[0..size).
bool CheckFolderOption(const char *option, const char *folder, char *problem, size_t size);

// Takes --drive X=DIR or X:=DIR, the letter in either case, into folders; a
// later one for the same drive replaces an earlier one. False with the
// problem written to problem[0..size).
bool TakeDriveOption(const char *value, NameFolders &folders, char *problem, size_t size);
