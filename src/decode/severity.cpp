// The severity table: which diagnostics are warnings and notes.
#include "decode/severity.h"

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

// The diagnostic's kind is everything before its first separator.
std::string_view KindOf(unsigned column, std::string_view text)
{
	if (column == SummaryColumn)
		return {};
	size_t separator = text.find(" : ");
	if (separator == std::string_view::npos)
		return {};
	return text.substr(0, separator);
}
