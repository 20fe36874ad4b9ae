// SPDX-License-Identifier: MIT
// The names of the host's folders, listed once and kept, for the lookup of
// DOS names: a stream that names many files, or many that do not exist,
// lists each folder once.
#pragma once

#include <cstddef>
#include <string_view>

// The longest name a folder holds, in bytes.
inline constexpr size_t MaxNameLength = 255;

// A name sought in a folder and the best one found so far: the same bytes
// win at once, otherwise the first in byte order of those that differ only
// in case.
struct NameSearch {
	std::string_view Sought;
	bool Found;
	bool Exact;
	size_t BestLength;
	char Best[MaxNameLength];
};

// Readies a search for sought (UTF-8), which must outlive it.
void StartNameSearch(NameSearch &search, std::string_view sought);

// Looks for the name in the folder at path, an absolute path with no "." or
// ".." in it and a 0 after it, so that each folder has one key: true when
// it is there, with its spelling in search.Best.
bool FindInFolder(const char *path, size_t length, NameSearch &search);

// Forgets every folder listed.
void ForgetFolders();
