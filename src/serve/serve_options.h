// SPDX-License-Identifier: MIT
// The server's command line: the lookup's options, as the decoder takes
// them, and the build's command after them.
#pragma once

#include "shown/file_name.h"

#include <string>
#include <vector>

enum class ServeOptionsResult { Run, Help, Version, UsageError };

struct ServeOptions {
	std::vector<std::string> Command; // COMMAND [ARG]...
	const char *Encoding = "CP437";   // the code page of the stream's texts
	bool Resolve = true;              // names looked up (not --no-resolve)
	NameFolders Folders;              // --dir and --drive, as given
	char Problem[512] = {};           // for a usage error: what is wrong
};

// Reads argv into options. The command begins after "--", or at the first
// argument that is no option.
ServeOptionsResult ParseServeOptions(int argc, char **argv, ServeOptions &options);

// The text of --help.
const char *ServeHelpText();
