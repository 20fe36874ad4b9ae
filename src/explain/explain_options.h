// SPDX-License-Identifier: MIT
// The explainer's command line.
#pragma once

#include <string>

enum class ExplainOptionsResult { Run, Help, Version, UsageError };

struct ExplainOptions {
	bool Json = false;              // one JSON object per line instead of text
	const char *Path = nullptr;     // null or "-": standard input
	const char *Encoding = "CP437"; // the code page of the input's texts
	char Problem[512] = {};         // for UsageError: what is wrong
};

// Reads argv into options.
ExplainOptionsResult ParseExplainOptions(int argc, char **argv, ExplainOptions &options);

// The text of --help.
void AppendExplainHelpText(std::string &out);
