// SPDX-License-Identifier: MIT
// Parsing of the decoder's options: forms, code page, exit level, input.
#include "decode/options.h"
#include "decode/option_values.h"
#include "host/host_message.h"
#include "shown/code_page.h"
#include "shown/folder_listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Sets the problem of a usage error; always UsageError, for the callers to
// return.
__attribute__((format(printf, 2, 3))) static OptionsResult Problem(DecoderOptions &options,
                                                                   const char *format, ...)
{
	// The attribute's 2 and 3 count parameters from options, so the compiler checks each caller's
	// arguments against its format. vsnprintf cuts a longer text to fit and still ends it with a
	// null, so a long argument quoted in the message cannot overrun Problem.
	va_list args;
	va_start(args, format);
	std::vsnprintf(options.Problem, sizeof options.Problem, format, args);
	va_end(args);
	return OptionsResult::UsageError;
}

// One form only: a second form option is a usage error.
static OptionsResult ChooseForm(DecoderOptions &options, OutputForm form, const char *option)
{
	// FormOption is null until a form is chosen, which tells the default form from a chosen one.
	// Repeating the same option passes: "--json --json" is accepted, while "--json --sarif" stops
	// with "--json and --sarif cannot be combined".
	if (options.FormOption != nullptr && std::strcmp(options.FormOption, option) != 0)
		return Problem(options, "%s and %s cannot be combined", options.FormOption, option);
	options.Form = form;
	// Only the pointer is kept, so option must outlive options; ParseOptions passes string
	// literals.
	options.FormOption = option;
	return OptionsResult::Run;
}

// The match is exact and case-sensitive, so "Error" and "note" are both refused. When the option
// is repeated, the last level wins.
static OptionsResult FailOnLevel(DecoderOptions &options, const char *value)
{
	options.FailOn = true;
	if (std::strcmp(value, "error") == 0)
		options.FailLevel = Level::Error;
	else if (std::strcmp(value, "warning") == 0)
		options.FailLevel = Level::Warning;
	else
		return Problem(options, "--fail-on takes 'error' or 'warning', not '%s'", Said(value).Text);
	return OptionsResult::Run;
}

// A folder for --dir: as every tool checks it.
static OptionsResult CheckFolder(DecoderOptions &options, const char *option, const char *folder)
{
	// The shared check writes its problem straight into options.Problem, so this path returns
	// UsageError itself instead of going through Problem, which would overwrite the text.
	if (!CheckFolderOption(option, folder, options.Problem, sizeof options.Problem))
		return OptionsResult::UsageError;
	return OptionsResult::Run;
}

// --drive X=DIR: as every tool takes it.
static OptionsResult DriveFolder(DecoderOptions &options, const char *value)
{
	if (!TakeDriveOption(value, options.Folders, options.Problem, sizeof options.Problem))
		return OptionsResult::UsageError;
	return OptionsResult::Run;
}

// Reads the arguments once, left to right, and stops at the first one that settles the result. It
// sets only what an argument asks for, so options must come in with its defaults. Path, Command,
// Encoding and Folders.Dir point into argv, which must therefore outlive options.
OptionsResult ParseOptions(int argc, char **argv, DecoderOptions &options)
{
	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];
		// A lone "-" is no option and becomes Path, meaning standard input. An empty argument is
		// no option either: the test ends at arg[0], so arg[1] is not read past its terminator.
		bool isOption = arg[0] == '-' && arg[1] != 0;
		OptionsResult result = OptionsResult::Run;
		bool missing = false;
		const char *value = nullptr;
		if (!isOption) {
			// "-" counts as an input here too, so "- a.log" is refused like two file names.
			if (options.Path != nullptr)
				return Problem(options, "more than one input named");
			options.Path = arg;
		} else if (std::strcmp(arg, "--") == 0) {
			// Everything after "--" belongs to the command and is not parsed, even a word such as
			// "--help". For "asmfilter-decode --json -- tool a.asm", argc is 5 and i is 2, so
			// Command is argv + 3 and CommandWords is 2.
			if (i + 1 == argc)
				return Problem(options, "-- needs a command to run");
			options.Command = argv + i + 1;
			options.CommandWords = argc - i - 1;
			// Leaves the loop rather than returning, so that the check of Path against Command
			// below still runs.
			break;
		} else if (std::strcmp(arg, "--help") == 0) {
			// Returns before later arguments are looked at: "--help --bogus" gives the help, but
			// "--bogus --help" is a usage error.
			return OptionsResult::Help;
		} else if (std::strcmp(arg, "--version") == 0) {
			return OptionsResult::Version;
		} else if (std::strcmp(arg, "--json") == 0) {
			result = ChooseForm(options, OutputForm::Json, "--json");
		} else if (std::strcmp(arg, "--records") == 0) {
			result = ChooseForm(options, OutputForm::Records, "--records");
		} else if (std::strcmp(arg, "--sarif") == 0) {
			result = ChooseForm(options, OutputForm::Sarif, "--sarif");
		} else if (std::strcmp(arg, "--github") == 0) {
			result = ChooseForm(options, OutputForm::Github, "--github");
		} else if (std::strcmp(arg, "--no-resolve") == 0) {
			options.Resolve = false;
		} else if (std::strcmp(arg, "--no-summary") == 0) {
			// OptionValue moves i past a separate value, so the loop does not take that value for
			// an input file.
			options.NoSummary = true;
		} else if ((value = OptionValue("--dir", argc, argv, i, missing)) != nullptr) {
			result = CheckFolder(options, "--dir", value);
			// Set even when the check failed, which does no harm because the UsageError in result
			// is returned below. A later --dir replaces an earlier one.
			options.Folders.Dir = value;
		} else if ((value = OptionValue("--drive", argc, argv, i, missing)) != nullptr) {
			result = DriveFolder(options, value);
		} else if ((value = OptionValue("--encoding", argc, argv, i, missing)) != nullptr) {
			// Only emptiness is checked here; whether the name is a known code page is not decided
			// in this function.
			if (value[0] == 0)
				return Problem(options, "--encoding needs a code page's name");
			options.Encoding = value;
		} else if ((value = OptionValue("--fail-on", argc, argv, i, missing)) != nullptr) {
			// The missing test must follow every OptionValue call and precede the unknown-option
			// case: an option without its value yields null, falls through the rest of the chain,
			// and would otherwise be reported as unknown.
			result = FailOnLevel(options, value);
		} else if (missing) {
			return Problem(options, "%s needs a value", Said(arg).Text);
		} else {
			return Problem(options, "unknown option '%s'", Said(arg).Text);
		}
		// Passes on a usage error from the helpers above, whose text is already in
		// options.Problem.
		if (result != OptionsResult::Run)
			return result;
	}
	// Tested after the loop, when both are known. Even "-" conflicts with a command, since the
	// command's output is the input.
	if (options.Command != nullptr && options.Path != nullptr)
		return Problem(options, "an input file and a command cannot be combined");
	return OptionsResult::Run;
}

void AppendHelpText(std::string &out)
{
	// A two-character array makes the separator a null-terminated string that can be appended like
	// the other pieces.
	const char separator[2] = {HostFolderSeparator(), 0};
	// This piece ends after a comma without a newline, because CodePageNamesHelp continues the
	// --encoding entry.
	out += "Usage: asmfilter-decode [OPTION]... [FILE]\n"
	       "  or:  asmfilter-decode [OPTION]... -- COMMAND [ARGUMENT]...\n"
	       "Show the messages of an assembler's console log as compilers show theirs, each\n"
	       "as soon as its line is complete, read with the filter's own rules; or decode\n"
	       "and check the filter's message stream. The input is FILE, standard input when\n"
	       "FILE is missing or '-', or with -- what COMMAND (the build: the assembler, or\n"
	       "asmfilter-dosbox) writes to standard output; the decoder runs COMMAND itself,\n"
	       "with no shell and no input, and passes its standard error on.\n"
	       "\n"
	       "  (default)          one line per message: FILE:LINE:COLUMN: LEVEL: TEXT, or\n"
	       "                     FILE:LINE: LEVEL: TEXT where the filter gave no column\n"
	       "  --json             one JSON object per line per message: file, line, column,\n"
	       "                     level, text\n"
	       "  --records          every record with its byte offset and its raw bytes, for\n"
	       "                     debugging a stream\n"
	       "  --sarif            one SARIF 2.1.0 log of the whole stream, for code scanning\n"
	       "  --github           one GitHub Actions workflow command per message\n"
	       "  --encoding NAME    the code page of the stream's texts,";
	out += CodePageNamesHelp;
	out += "  --dir DIR          the folder the assembler ran in: relative file names are\n"
	       "                     looked up from there (default: the current folder)\n"
	       "  --drive X=DIR      the host folder that stands for DOS drive X: (repeatable)\n"
	       "  --no-resolve       show file names as the stream has them\n"
	       "  --no-summary       leave the summary lines out (all forms but --records)\n"
	       "  --fail-on LEVEL    end with status 4 when a message at LEVEL (error or\n"
	       "                     warning) or above was seen in a well-formed stream\n"
	       "  --help             show this help and exit\n"
	       "  --version          show the version and exit\n"
	       "\n"
	       "Levels: a summary line (column 1) is a note; a diagnostic is a warning when its\n"
	       "text begins with 'Warnung', a note with 'Hinweis', otherwise an error. A file\n"
	       "record that no message follows is an error without a line: the filter could\n"
	       "not number a line about that file (asmfilter-explain shows it).\n"
	       "SARIF holds the summary lines as notes of the run, not as results; --github\n"
	       "writes them as plain lines.\n"
	       "File names are shown as the paths of the host files they mean, one path for\n"
	       "each file: '\\' and '/' separate folders (shown as '";
	// Lands between the quotes that end the previous piece and begin the next, so a '/' reads as
	// (shown as '/').
	out += separator;
	// The 65536 and the exit statuses are plain text here, so a change to those values in the code
	// has to be repeated in this text by hand.
	out += "'), '.' and '..' are\n"
	       "taken out, and each part is looked up in its folder, the same bytes first,\n"
	       "else a name that differs only in case (the first in byte order); from the\n"
	       "first part not found, the rest is kept as written. A file inside the current\n"
	       "folder is shown relative to it, any other by its absolute path. A name on a\n"
	       "drive not given with --drive, or one that starts with '\\', is shown as\n"
	       "written. A folder given that does not exist is a usage error.\n"
	       "Bytes that would not show on a line, or do not convert, are written as \\xHH.\n"
	       "Each message is written as soon as its record is complete. A text field longer\n"
	       "than 65536 bytes breaks the stream.\n"
	       "\n"
	       "A DOS program's run-time error in the log (\"Runtime error 200 at 0000:0091.\")\n"
	       "is an error of the main file.\n"
	       "\n"
	       "Exit status: 0 a log read to its end, or a complete, well-formed stream; 1 the\n"
	       "input is empty, is not the assembler's log (no line of it names a file, a\n"
	       "summary or a diagnostic: the message names its first line), or is a stream\n"
	       "that breaks a rule (the message names the byte offset); 2 a usage error, or\n"
	       "the input cannot be read or the output written; 3 the filter stopped and left\n"
	       "its failure report; 4 --fail-on was given and a message at that level was\n"
	       "seen. With -- COMMAND, a command that fails gives its own status, after the\n"
	       "messages and whatever --fail-on says, and the decoder says so in one line:\n"
	       "127 when it cannot be started, 128 + N when signal N ended it. An interrupt\n"
	       "of the decoder, or a failed write of its output, ends the command too.\n";
}
