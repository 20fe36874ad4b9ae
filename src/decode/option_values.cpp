// SPDX-License-Identifier: MIT
// Option values and the lookup's folders, as every host tool takes them.
#include "decode/option_values.h"
#include "host/host_message.h"

#include <cstdio>
#include <cstring>

// Matches and checks option values without copying them: what is returned or kept in the folders
// points into the argument strings, which must outlive them. The caller's index moves only when a
// separate value is used.
const char *OptionValue(const char *name, int argc, char **argv, int &i, bool &missing)
{
	size_t length = std::strlen(name);
	const char *arg = argv[i];
	if (std::strncmp(arg, name, length) != 0)
		return nullptr;
	if (arg[length] == '=')
		return arg + length + 1;
	// A longer name with the same beginning, such as --directory against --dir, is another option.
	if (arg[length] != 0)
		return nullptr;
	if (i + 1 >= argc) {
		missing = true;
		return nullptr;
	}
	// The next argument is taken whatever it looks like: "--dir --json" gives the folder "--json".
	return argv[++i];
}

bool CheckFolderOption(const char *option, const char *folder, char *problem, size_t size)
{
	if (folder[0] == 0) {
		std::snprintf(problem, size, "%s needs a folder", option);
		return false;
	}
	if (std::strlen(folder) > MaxFolderLength) {
		std::snprintf(problem, size, "%s: a folder's name of more than %lu bytes", option,
		              static_cast<unsigned long>(MaxFolderLength));
		return false;
	}
	return true;
}

bool TakeDriveOption(const char *value, NameFolders &folders, char *problem, size_t size)
{
	unsigned char letter = static_cast<unsigned char>(value[0]) & 0xDF;
	const char *folder = value + 1;
	if (*folder == ':')
		++folder;
	if (letter < 'A' || letter > 'Z' || *folder != '=') {
		std::snprintf(problem, size, "--drive takes a drive letter and a folder (C=DIR), not '%s'",
		              value);
		return false;
	}
	++folder;
	if (!CheckFolderOption("--drive", folder, problem, size))
		return false;
	// 'C' - 'A' is 2, so drive C has slot 2.
	folders.Drives[letter - 'A'] = folder;
	return true;
}
