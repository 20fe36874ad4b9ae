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

// Reads argv into options (argv[0], the program, is passed over). The
// command begins after "--", or at the first argument that is no option; a
// command given replaces the one options held. It may be missing: the client
// may give it at initialize (see ClientSettings).
ServeOptionsResult ParseServeOptions(int argc, char **argv, ServeOptions &options);

// Takes the settings a client gave at initialize, as the command line's
// options (--dir, --drive, --encoding, then -- and the build's command), on
// top of options: each one given replaces the command line's, a drive its
// own letter. The strings must outlive options. False with the problem in
// options.Problem, also when no command is given anywhere.
bool TakeClientSettings(const std::vector<std::string> &settings, ServeOptions &options);

// The text of --help.
const char *ServeHelpText();
