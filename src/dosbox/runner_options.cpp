// SPDX-License-Identifier: MIT
// The runner's options, each taken as --option VALUE or --option=VALUE.
#include "dosbox/runner_options.h"

#include "dosbox/host_paths.h"

#include <filesystem>

// Reads the argument list once from left to right and stops at the first word that is not an
// option; the words from there on become the DOS command as they stand. ParseRunnerOptions splits
// each option into name and value, TakesValue tells whether the name is known, and TakeValue
// checks and stores the value, leaving drives to TakeMount. On false, error holds the reason and
// options may be partly filled in. The exit statuses in the usage text repeat constants in
// main.cpp, so the two must change together.
const char RunnerUsage[] =
    "Usage: asmfilter-dosbox [OPTION]... [--] PROGRAM [ARGUMENT]...\n"
    "Runs the DOS program PROGRAM (a .COM or .EXE, named as DOS names it, from\n"
    "drive C:) in DOSBox with no window and no sound, the project folder as drive\n"
    "C:, writes what it writes to standard output as it goes, and ends with its\n"
    "errorlevel.\n"
    "\n"
    "  -C, --dir DIR         the project folder, drive C: (default: the current folder)\n"
    "      --mount X=DIR     the host folder DIR as DOS drive X: as well (repeatable)\n"
    "      --time-limit SECONDS\n"
    "                        stop DOSBox when the program has not ended SECONDS\n"
    "                        after it started (default 120; 0: no limit)\n"
    "      --encoding NAME   the code page PROGRAM and its arguments are written in\n"
    "                        for DOS (default CP437; they are given in UTF-8)\n"
    "      --conf FILE       a DOSBox configuration to read first (memsize, cycles,\n"
    "                        its own [autoexec] lines); the settings that keep\n"
    "                        DOSBox headless are the runner's\n"
    "      --dosbox COMMAND  the DOSBox to run (default: dosbox)\n"
    "      --cold            keep no DOSBox: start one for this build alone\n"
    "      --idle-limit SECONDS\n"
    "                        end the DOSBox kept for the project's next builds\n"
    "                        when none came for SECONDS (default 600; 0: never)\n"
    "      --stop            end the DOSBoxes kept for the project folder, and run\n"
    "                        nothing\n"
    "      --help            this text\n"
    "      --version         the version\n"
    "\n"
    "Exit status: the program's errorlevel; 124 when the time limit stopped it,\n"
    "125 for a usage error or a DOSBox that ended before the program did, 127 when\n"
    "DOSBox or the program cannot be found.\n";

// The options that take a value.
static bool TakesValue(const std::string &name)
{
	// A name added here needs its own branch in TakeValue, whose last else stores the value of
	// whatever is left as the DOSBox command.
	return name == "-C" || name == "--dir" || name == "--mount" || name == "--time-limit" ||
	       name == "--encoding" || name == "--conf" || name == "--dosbox" || name == "--idle-limit";
}

// --mount X=DIR (or X:=DIR): a letter from D to Y, once, and a folder that is.
static bool TakeMount(const std::string &value, RunnerOptions &options, std::string &error)
{
	size_t equals = value.find('=');
	// The first '=' decides: it is at 1 in "D=src" and at 2 in "D:=src", while "=src" (0) and a
	// value without '=' (npos) are refused. A later '=' belongs to the folder's name.
	bool shaped = equals == 1 || (equals == 2 && value[1] == ':');
	if (!shaped) {
		error = "--mount takes X=DIR (a drive letter and a folder), not '" + value + "'";
		return false;
	}
	char letter = value[0];
	// Letters are kept in upper case, so that "d=a" and "D=b" count as the same drive below and
	// OwnLetter's comparisons hold.
	if (letter >= 'a' && letter <= 'z')
		letter = static_cast<char>(letter - 'a' + 'A');
	if (letter < 'D' || letter > 'Y') {
		error =
		    std::string("--mount: the drive letter must be one of D to Y, not '") + value[0] + "'";
		return false;
	}
	for (const Mount &mount : options.Mounts)
		if (mount.Letter == letter) {
			error = std::string("--mount: drive ") + letter + ": is given twice";
			return false;
		}
	std::string folder = value.substr(equals + 1);
	std::error_code failure;
	// With the error code, a path that cannot be looked up gives false instead of throwing. The
	// folder is stored as given; Main makes it absolute.
	if (folder.empty() || !std::filesystem::is_directory(PathOf(folder), failure)) {
		error = "--mount: no such folder: " + folder;
		return false;
	}
	options.Mounts.push_back({letter, folder});
	return true;
}

// Sets one option's value.
static bool TakeValue(const std::string &name, const std::string &value, RunnerOptions &options,
                      std::string &error)
{
	if (name == "-C" || name == "--dir") {
		options.Project = value;
	} else if (name == "--mount") {
		return TakeMount(value, options, error);
	} else if (name == "--time-limit" || name == "--idle-limit") {
		// Nine digits at most (999999999) fit even a 32-bit long, so std::stol cannot throw. Signs
		// and spaces are refused; 0 passes.
		bool digits = !value.empty() && value.size() <= 9 &&
		              value.find_first_not_of("0123456789") == std::string::npos;
		if (!digits) {
			error = name + " takes a whole number of seconds, not '" + value + "'";
			return false;
		}
		(name == "--time-limit" ? options.TimeLimit : options.IdleLimit) = std::stol(value);
	} else if (name == "--encoding") {
		options.Encoding = value;
	} else if (name == "--conf") {
		std::error_code failure;
		if (!std::filesystem::is_regular_file(PathOf(value), failure)) {
			error = "--conf: no readable file: " + value;
			return false;
		}
		options.Conf = value;
	} else {
		options.DosBox = value;
		options.DefaultDosBox = false;
	}
	return true;
}

bool ParseRunnerOptions(const std::vector<std::string> &args, RunnerOptions &options, std::string &error)
{
	size_t k = 0;
	while (k < args.size()) {
		const std::string &arg = args[k];
		if (arg == "--help" || arg == "--version") {
			(arg == "--help" ? options.Help : options.Version) = true;
			// Returns at once, so later arguments go unchecked and Command stays empty.
			return true;
		}
		if (arg == "--cold" || arg == "--stop") {
			(arg == "--cold" ? options.Cold : options.Stop) = true;
			++k;
			continue;
		}
		if (arg == "--") {
			++k;
			break;
		}
		// An empty word or a lone "-" counts as the program. Options after the program's name go
		// to the program.
		if (arg.size() < 2 || arg[0] != '-')
			break;
		size_t equals = arg.find('=');
		std::string name = arg.substr(0, equals);
		// "--dir=src" is split, but "-C=src" is refused: the short form takes its value from the
		// next word.
		if (!TakesValue(name) || (equals != std::string::npos && name == "-C")) {
			error = "unknown option " + arg;
			return false;
		}
		std::string value;
		if (equals != std::string::npos) {
			value = arg.substr(equals + 1);
			++k;
		} else {
			if (k + 1 >= args.size()) {
				error = arg + " needs a value";
				return false;
			}
			// The next word is the value even when it looks like an option: "--dosbox --cold"
			// names a command "--cold".
			value = args[k + 1];
			k += 2;
		}
		if (!TakeValue(name, value, options, error))
			return false;
	}
	// Here k is at most args.size(), so Command may be empty; Main checks for that after handling
	// --stop.
	options.Command.assign(args.begin() + static_cast<long>(k), args.end());
	return true;
}
