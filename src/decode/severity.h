// SPDX-License-Identifier: MIT
// How serious a message is: the level every output form shows.
#pragma once

#include <string_view>

enum class Level { Note, Warning, Error };

// "note", "warning" or "error".
const char *LevelName(Level level);

// The level of a message: a summary line (column 1) is a note; a diagnostic
// takes the level of the first entry of the severity table its text begins
// with, and is an error when none matches.
Level LevelOf(unsigned column, std::string_view text);

// The kind of a diagnostic: its text before the first " : ", such as "Fehler"
// or "Warnung (Makro INIT)". Empty for a summary line and for a text without
// the separator.
std::string_view KindOf(unsigned column, std::string_view text);
