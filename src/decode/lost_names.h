// SPDX-License-Identifier: MIT
// The first file name the messages give that leads to no host file, for the
// one warning that says so and names the option that would help (--drive,
// --dir). Each name is checked once: the names checked are kept by a hash
// in a fixed table, and once one leads nowhere no other is checked.
#pragma once

#include <cstddef>
#include <string_view>

// Forgets the names checked and any found: a new stream begins. Checks
// nothing while watch is false (the records form, which names no host file).
void StartWatchingNames(bool watch);

// Checks the file name of a message, unless it was checked before or a name
// leading nowhere has been found.
void WatchName(std::string_view raw);

// The warning for the first name that led nowhere, into text[0..size), in
// one line without the program's name; false when every name led somewhere.
bool LostNameWarning(char *text, size_t size);
