// SPDX-License-Identifier: MIT
// The severity table: which diagnostics are warnings and notes.
#include "decode/severity.h"

#include <cstring>

struct SeverityRule {
	std::string_view Prefix;
	::Level Level;
};

// A diagnostic whose text begins with one of these has its level; any other
// diagnostic is an error. The man page shows the same table.
static constexpr SeverityRule SeverityTable[] = {
    {"Warnung", Level::Warning},
    {"Hinweis", Level::Note},
};

static constexpr unsigned SummaryColumn = 1;

// The name the output forms show for a level.
const char *LevelName(Level level)
{
	switch (level) {
	case Level::Note:
		return "note";
	case Level::Warning:
		return "warning";
	case Level::Error:
		return "error";
	}
	return "error";
}

// Looks the text up in the table; summary lines are only information.
Level LevelOf(unsigned column, std::string_view text)
{
	if (column == SummaryColumn)
		return Level::Note;
	for (const SeverityRule &rule : SeverityTable)
		if (text.starts_with(rule.Prefix))
			return rule.Level;
	return Level::Error;
}

// The diagnostic's kind is everything before its first separator. The colon
// is rare in a text and found with memchr; the blanks around it are checked.
std::string_view KindOf(unsigned column, std::string_view text)
{
	if (column == SummaryColumn)
		return {};
	for (size_t from = 1; from + 1 < text.size();) {
		const void *found = std::memchr(text.data() + from, ':', text.size() - 1 - from);
		if (found == nullptr)
			return {};
		size_t colon = static_cast<size_t>(static_cast<const char *>(found) - text.data());
		if (text[colon - 1] == ' ' && text[colon + 1] == ' ')
			return text.substr(0, colon - 1);
		from = colon + 1;
	}
	return {};
}
