// SPDX-License-Identifier: MIT
// Parsing of the server's options.
#include "serve/serve_options.h"
#include "decode/option_values.h"

#include <cstdio>
#include <cstring>
#include <string>

// Options take effect as they are read: on a usage error the ones before it stay set, and Problem
// holds the reason. Help and Version return at once, so nothing after them is looked at.
ServeOptionsResult ParseServeOptions(int argc, char **argv, ServeOptions &options)
{
	// The first entry is the program's name, or the placeholder TakeClientSettings puts there.
	int i = 1;
	for (; i < argc; ++i) {
		const char *arg = argv[i];
		bool missing = false;
		const char *value = nullptr;
		// Stepping past the -- makes the next word the command, even one that begins with a dash.
		if (std::strcmp(arg, "--") == 0) {
			++i;
			break;
		}
		// The first word that is no option begins the command without a --: in "--dir src make
		// all" the loop stops at make. A lone - stops it too, and so does an empty word, which is
		// then refused below as an empty command.
		if (arg[0] != '-' || arg[1] == 0)
			break;
		if (std::strcmp(arg, "--help") == 0)
			return ServeOptionsResult::Help;
		if (std::strcmp(arg, "--version") == 0)
			return ServeOptionsResult::Version;
		if (std::strcmp(arg, "--no-resolve") == 0) {
			options.Resolve = false;
		} else if ((value = OptionValue("--dir", argc, argv, i, missing)) != nullptr) {
			if (!CheckFolderOption("--dir", value, options.Problem, sizeof options.Problem))
				return ServeOptionsResult::UsageError;
			options.Folders.Dir = value;
		} else if ((value = OptionValue("--drive", argc, argv, i, missing)) != nullptr) {
			if (!TakeDriveOption(value, options.Folders, options.Problem, sizeof options.Problem))
				return ServeOptionsResult::UsageError;
		} else if ((value = OptionValue("--encoding", argc, argv, i, missing)) != nullptr) {
			if (value[0] == 0) {
				std::snprintf(options.Problem, sizeof options.Problem,
				              "--encoding needs a code page's name");
				return ServeOptionsResult::UsageError;
			}
			options.Encoding = value;
		} else if (missing) {
			// OptionValue gives null both for another option and for its own without a value;
			// missing tells the two apart, so it is tested only after all three names have been
			// tried.
			std::snprintf(options.Problem, sizeof options.Problem, "%s needs a value", arg);
			return ServeOptionsResult::UsageError;
		} else {
			std::snprintf(options.Problem, sizeof options.Problem, "unknown option '%s'", arg);
			return ServeOptionsResult::UsageError;
		}
	}
	// With no words left, Command keeps what it held, so client settings without a build leave an
	// earlier command in place. Otherwise the whole list is replaced. Only the first word must not
	// be empty; later ones may be empty arguments.
	if (i < argc) {
		if (argv[i][0] == 0) {
			std::snprintf(options.Problem, sizeof options.Problem, "the build command is empty");
			return ServeOptionsResult::UsageError;
		}
		options.Command.assign(argv + i, argv + argc);
	}
	return ServeOptionsResult::Run;
}

// The settings are parsed as a second command line over the same options, so what they name
// replaces the value already there and the rest stays.
bool TakeClientSettings(const std::vector<std::string> &settings, ServeOptions &options)
{
	// Parsing starts at index 1, so index 0 needs a filler. The other entries point into the
	// strings of settings, which must stay unchanged while they are parsed.
	std::vector<char *> argv{const_cast<char *>("initializationOptions")};
	for (const std::string &setting : settings)
		argv.push_back(const_cast<char *>(setting.c_str()));
	// The closing null ends the array as main's argv ends, and is not counted: for --dir and src
	// the vector has four entries and argc is 3.
	argv.push_back(nullptr);
	if (ParseServeOptions(static_cast<int>(argv.size() - 1), argv.data(), options) !=
	    ServeOptionsResult::Run) {
		// The new text is built in a string of its own first, because snprintf must not read from
		// the buffer it writes to. The prefix adds 23 characters, so the end of a long problem may
		// be cut.
		std::string problem = std::string("initializationOptions: ") + options.Problem;
		std::snprintf(options.Problem, sizeof options.Problem, "%.*s",
		              static_cast<int>(sizeof options.Problem - 1), problem.c_str());
		return false;
	}
	// ParseServeOptions accepts a line without a command, since the client may still give one;
	// only here, with both sources merged, is its absence an error.
	if (options.Command.empty()) {
		std::snprintf(options.Problem, sizeof options.Problem,
		              "no build command: give it after -- or as initializationOptions.build");
		return false;
	}
	return true;
}

// The text is a string literal: it lives as long as the program, and the caller must not free it.
// Its six option rows match the names ParseServeOptions tests, so a new option needs a change in
// both.
const char *ServeHelpText()
{
	return "Usage: asmfilter-lsp [OPTION]... [-- COMMAND [ARG]...]\n"
	       "Serve the messages of a build to an editor as a language server (LSP 3.17,\n"
	       "JSON-RPC with Content-Length framing on standard input and output).\n"
	       "\n"
	       "COMMAND runs, with no shell, in the workspace folder after 'initialized', after\n"
	       "every save and on the command asmfilter.build; never two at once. Its standard\n"
	       "output is the message stream when it begins with the stream's signature,\n"
	       "otherwise the assembler's console log, read with the filter's own rules. Its\n"
	       "standard error goes to the client's log; a build that fails without a message\n"
	       "is shown as an error with its status.\n"
	       "\n"
	       "  --dir DIR          the folder the assembler ran in: relative file names are\n"
	       "                     looked up from there (default: the workspace folder; a\n"
	       "                     relative DIR starts there)\n"
	       "  --drive X=DIR      the host folder that stands for DOS drive X: (repeatable)\n"
	       "  --encoding NAME    the code page of the stream's texts, any name iconv knows\n"
	       "                     (default CP437)\n"
	       "  --no-resolve       take file names as the stream has them\n"
	       "  --help             show this help and exit\n"
	       "  --version          show the version and exit\n"
	       "\n"
	       "The client may give the same at initialize, as initializationOptions: \"build\"\n"
	       "(COMMAND and its arguments, a list of words), \"dir\", \"drive\" (an object of\n"
	       "letters and folders, {\"C\": \".\"}) and \"encoding\". Each one given replaces\n"
	       "the command line's; COMMAND must come from one of the two.\n"
	       "\n"
	       "Each message is one diagnostic, on the file the decoder names, at its line and\n"
	       "column (without a column: on the word of its source line it names, else the\n"
	       "whole line), with the decoder's level and text, published as they come; at\n"
	       "most 1000 a file and 20000 in all. Hover shows the assembler's console line\n"
	       "and the build's status. Summary lines go to the client's log. The server\n"
	       "writes no file and runs no other command than COMMAND.\n"
	       "\n"
	       "Exit status: 0 after shutdown and exit; 1 exit without shutdown, the end of the\n"
	       "input without them, or a header with no valid Content-Length; 2 a usage error;\n"
	       "SIGTERM, SIGINT and SIGHUP end it (and its build) as they end any program.\n";
}
