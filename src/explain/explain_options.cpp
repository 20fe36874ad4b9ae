// SPDX-License-Identifier: MIT
// Parsing of the explainer's options: the form, the code page, the input.
#include "explain/explain_options.h"
#include "host/host_message.h"
#include "shown/code_page.h"

#include <cstdio>
#include <cstring>

// Sets the problem of a usage error and gives UsageError, for the caller to
// return.
static ExplainOptionsResult Problem(ExplainOptions &options, const char *what, const char *arg)
{
	// The format comes from the caller and must hold exactly one %s, which the argument fills. A
	// message longer than 511 bytes is cut and still ends in a null.
	std::snprintf(options.Problem, sizeof options.Problem, what, Said(arg).Text);
	return ExplainOptionsResult::UsageError;
}

// Goes through the arguments once, left to right, and stops at the first that decides the result:
// "--help --bogus" gives Help, "--bogus --help" a usage error. Path and Encoding end up pointing
// into argv, which must outlive options.
ExplainOptionsResult ParseExplainOptions(int argc, char **argv, ExplainOptions &options)
{
	static constexpr char EncodingOption[] = "--encoding";
	// sizeof counts the closing null, so one is taken off: 10 bytes.
	static constexpr size_t EncodingLength = sizeof EncodingOption - 1;
	bool optionsEnded = false;
	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];
		// A lone "-" counts as an input, not an option, and so does whatever follows "--", even a
		// second "--".
		bool isOption = !optionsEnded && arg[0] == '-' && arg[1] != 0;
		if (!isOption) {
			if (options.Path != nullptr)
				return Problem(options, "more than one input named ('%s')", arg);
			options.Path = arg;
		} else if (std::strcmp(arg, "--") == 0) {
			optionsEnded = true;
		} else if (std::strcmp(arg, "--help") == 0) {
			return ExplainOptionsResult::Help;
		} else if (std::strcmp(arg, "--version") == 0) {
			return ExplainOptionsResult::Version;
		} else if (std::strcmp(arg, "--json") == 0) {
			options.Json = true;
		} else if (std::strcmp(arg, EncodingOption) == 0) {
			// Tested before i moves on, so argv is not read past its end. The next argument is
			// taken as the name whatever it looks like: "--encoding --json" asks for a code page
			// "--json".
			if (i + 1 >= argc)
				return Problem(options, "%s needs a code page's name", arg);
			options.Encoding = argv[++i];
		} else if (std::strncmp(arg, EncodingOption, EncodingLength) == 0 &&
		           arg[EncodingLength] == '=') {
			// For "--encoding=CP437" the name begins at byte 11, behind the equals sign.
			// "--encodings" has an 's' at byte 10 and falls through to the unknown options.
			options.Encoding = arg + EncodingLength + 1;
		} else {
			return Problem(options, "unknown option '%s'", arg);
		}
		// Catches an empty name from either spelling; the default is not empty, so other arguments
		// pass. Whether the name is known is found out later, by OpenCodePage in main.
		if (options.Encoding[0] == 0)
			return Problem(options, "%s needs a code page's name", EncodingOption);
	}
	return ExplainOptionsResult::Run;
}

void AppendExplainHelpText(std::string &out)
{
	out += "Usage: asmfilter-explain [OPTION]... [FILE]\n"
	       "Tell, line by line, what asmfilter does with the assembler output in FILE, or\n"
	       "on standard input when FILE is missing or '-', and why: which lines it drops,\n"
	       "which give records, and what those records are.\n"
	       "\n"
	       "  (default)          one line per input line: its number, what the filter does\n"
	       "                     with it, why, and the records it gives\n"
	       "  --json             one JSON object per input line, with its records (kind,\n"
	       "                     file, line, column, text), for scripts\n"
	       "  --encoding NAME    the code page of the input's texts,";
	// The text before this stops in mid-line, so the names must carry on that line and end it with
	// a newline.
	out += CodePageNamesHelp;
	out += "  --help             show this help and exit\n"
	       "  --version          show the version and exit\n"
	       "\n"
	       "Texts are written between double quotes, with \\\" and \\\\ for a double quote\n"
	       "and a backslash inside them. Bytes that would not show on a line, or do not\n"
	       "convert, are written as \\xHH.\n"
	       "A line cut at 255 bytes, LF bytes inside a line and the 0x1A that ends the\n"
	       "input are told too. The explanation comes from the filter's own rules; no\n"
	       "stream is written.\n"
	       "\n"
	       "Exit status: 0 the input was explained; 2 a usage error, or the input cannot\n"
	       "be read or the output written.\n";
}
