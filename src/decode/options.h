// SPDX-License-Identifier: MIT
// The decoder's command line.
#pragma once

#include "decode/form.h"
#include "decode/severity.h"
#include "shown/file_name.h"

#include <string>

enum class OptionsResult { Run, Help, Version, UsageError };

struct DecoderOptions {
	OutputForm Form = OutputForm::Lines;
	const char *FormOption = nullptr; // the option that chose the form, for messages
	const char *Path = nullptr;       // null or "-": standard input
	char **Command = nullptr;         // "-- COMMAND [ARGUMENT]...": run, its output read
	int CommandWords = 0;             //
	const char *Encoding = "CP437";   // the code page of the stream's texts
	bool FailOn = false;              // --fail-on given
	Level FailLevel = Level::Error;   // the least level that makes status 4
	bool Resolve = true;              // file names shown as host paths (not --no-resolve)
	bool NoSummary = false;           // --no-summary: summary lines left out
	NameFolders Folders;              // --dir and --drive
	char Problem[512] = {};           // for UsageError: what is wrong
};

// Reads argv into options.
OptionsResult ParseOptions(int argc, char **argv, DecoderOptions &options);

// Appends the text of --help, with this platform's code pages and folder
// separator.
void AppendHelpText(std::string &out);
