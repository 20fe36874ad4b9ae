// SPDX-License-Identifier: MIT
// asmfilter-dosbox: runs a DOS program in DOSBox with no window and no sound,
// the project folder as drive C:, and writes what the program wrote to DOS
// standard output to standard output, byte for byte, as it is written; it
// ends with the program's errorlevel. So a DOS assembler's console log can go
// into a pipe:
//
//   asmfilter-dosbox ASM.EXE MAIN.ASM | asmfilter | asmfilter-decode
//
// DOSBox shows no console output to the host, so the program's output is
// redirected into a log in a folder of the runner's own (a drive of its own
// in DOSBox), which the runner follows as it grows, and IF ERRORLEVEL writes
// the errorlevel beside it. See asmfilter-dosbox(1).
#include "dosbox/dos_command.h"
#include "dosbox/dos_run.h"
#include "dosbox/host_paths.h"
#include "dosbox/run_files.h"
#include "dosbox/runner_options.h"
#include "dosbox/runner_system.h"
#include "dosbox/warm.h"
#include "host/host_message.h"
#include "host/host_system.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

// Statuses of the runner's own, beside the DOS program's errorlevel (0-255).
static constexpr int StatusTimeLimit = 124;
static constexpr int StatusFailure = 125;
static constexpr int StatusNotFound = 127;

// Says one line on standard error.
static void Say(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	HostSayLine("asmfilter-dosbox", format, args);
	va_end(args);
}

// Says a usage error, and the hint; gives the status for it.
static int UsageError(const std::string &problem)
{
	Say("%s", problem.c_str());
	Say("see 'asmfilter-dosbox --help'");
	return StatusFailure;
}

// The words DOSBox's shell writes, and nothing else, when it finds no
// program.
static constexpr char NoProgram[] = "Illegal command: ";

// Hands the program's log on to standard output. While the log may still
// turn out to be DOSBox's word that it found no program (at most one line
// end, and it begins as that line does), it is held back. A reader that has
// gone takes nothing more, and the program runs on to its end; a write that
// fails otherwise is said once.
class OutputWriter : public LogReader
{
      public:
	void Take(const char *bytes, size_t n) override
	{
		if (Holding) {
			Held.append(bytes, n);
			if (MayBeNoProgram(Held))
				return;
			Holding = false;
			Write(Held.data(), Held.size());
			Held.clear();
			return;
		}
		Write(bytes, n);
	}

	// Writes what was held back.
	void WriteHeld()
	{
		Write(Held.data(), Held.size());
		Held.clear();
		Holding = false;
	}

	// True when the whole log is DOSBox's word that it found no program.
	bool IsNoProgram() const
	{
		return Holding && Held.size() >= sizeof NoProgram - 1 && MayBeNoProgram(Held);
	}

	bool Failed = false;

      private:
	static bool MayBeNoProgram(const std::string &log)
	{
		size_t lineEnds = 0;
		for (char c : log)
			lineEnds += c == '\n';
		size_t n = std::min(log.size(), sizeof NoProgram - 1);
		return lineEnds <= 1 && log.compare(0, n, NoProgram, n) == 0;
	}

	void Write(const char *bytes, size_t n)
	{
		if (n == 0 || Gone || Failed)
			return;
		std::string error;
		OutputResult result = WriteOutput(bytes, n, error);
		if (result == OutputResult::ReaderGone) {
			Gone = true;
		} else if (result == OutputResult::Failed) {
			Failed = true;
			Say("cannot write the program's output to standard output: %s", error.c_str());
		}
	}

	bool Holding = true;
	bool Gone = false;
	std::string Held;
};

// A host path that DOSBox's configuration cannot hold: false, said.
static bool Mountable(const std::string &path, std::string &error)
{
	if (path.find_first_of("\"\n") == std::string::npos)
		return true;
	error = "a folder DOSBox mounts cannot hold a double quote or a line end: " + path;
	return false;
}

// The absolute path of a folder, or empty when it is none.
static std::string AbsoluteFolder(const std::string &folder)
{
	std::error_code failure;
	std::filesystem::path path = std::filesystem::canonical(PathOf(folder), failure);
	if (failure || !std::filesystem::is_directory(path, failure))
		return {};
	return TextOf(path);
}

// The letter of the runner's own drive: the last one nobody else took.
static char OwnLetter(const std::vector<Mount> &mounts)
{
	for (char letter = 'Y'; letter >= 'D'; --letter) {
		bool taken = false;
		for (const Mount &mount : mounts)
			taken = taken || mount.Letter == letter;
		if (!taken)
			return letter;
	}
	return 0;
}

// DOSBox's last lines of output, said after it ended too soon.
static void SayLastWords(const std::string &folder)
{
	std::ifstream file(PathOf(folder) / DosBoxOutputName, std::ios::binary);
	std::vector<std::string> lines;
	std::string line;
	while (std::getline(file, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	size_t first = lines.size() > 5 ? lines.size() - 5 : 0;
	for (size_t k = first; k < lines.size(); ++k)
		std::fprintf(stderr, "  %s\n", lines[k].c_str());
	std::fflush(stderr);
}

// DOS found no such program: said with the drive it looked on and the host
// folder behind that drive.
static void SayNoProgram(const char *program, const RunPlan &plan)
{
	char letter = 'C';
	if (program[0] != 0 && program[1] == ':')
		letter = static_cast<char>(std::toupper(static_cast<unsigned char>(program[0])));
	const std::string *folder = letter == 'C' ? &plan.Root : nullptr;
	for (const Mount &mount : plan.Mounts)
		if (mount.Letter == letter)
			folder = &mount.Folder;
	if (folder == nullptr)
		Say("DOS found no program %s: no drive %c: is mounted", program, letter);
	else
		Say("DOS found no program %s on drive %c: (%s)", program, letter, folder->c_str());
}

// Says how the program's run ended: the status. folder holds DOSBox's own
// output.
static int Conclude(const DosRunResult &result, OutputWriter &output, const RunnerOptions &options,
                    const std::string &dosbox, const RunPlan &plan, long startLimit,
                    const std::string &folder)
{
	const char *program = options.Command.front().c_str();
	switch (result.End) {
	case DosRunEnd::CannotStart:
		Say("cannot run DOSBox (%s): %s", dosbox.c_str(), result.Error.c_str());
		return StatusNotFound;
	case DosRunEnd::Interrupted:
		return Interrupted();
	case DosRunEnd::TimedOut:
		output.WriteHeld();
		if (result.Started)
			Say("%s had not ended %ld s after it started; DOSBox was stopped (--time-limit)",
			    program, options.TimeLimit);
		else
			Say("DOSBox had not started %s after %ld s; it was stopped (--time-limit)", program,
			    startLimit);
		return StatusTimeLimit;
	case DosRunEnd::DosBoxEnded:
		output.WriteHeld();
		Say("DOSBox ended (%s %d) before %s did; its last words:",
		    result.DosBoxStatus < 0 ? "signal" : "status",
		    result.DosBoxStatus < 0 ? -result.DosBoxStatus : result.DosBoxStatus, program);
		SayLastWords(folder);
		return StatusFailure;
	case DosRunEnd::Ended:
		break;
	}
	if (result.Level == 255 && output.IsNoProgram()) {
		SayNoProgram(program, plan);
		return StatusNotFound;
	}
	output.WriteHeld();
	return output.Failed ? StatusFailure : result.Level;
}

// DOSBox's start-up does not count against the program's time; a DOSBox
// that never gets to the program is stopped all the same.
static long StartLimit(const RunnerOptions &options)
{
	return options.TimeLimit == 0 ? 0 : std::max(options.TimeLimit, 60L);
}

// DOSBox and the arguments its platform needs.
static std::vector<std::string> DosBoxCommand(const std::string &dosbox)
{
	std::vector<std::string> command{dosbox};
	for (const std::string &arg : DosBoxPlatformArguments())
		command.push_back(arg);
	return command;
}

// Runs the program in its folder and says how it ended: the status.
static int Run(const RunnerOptions &options, const std::string &dosbox, const RunPlan &plan,
               const std::string &folder)
{
	std::string error;
	if (!WriteRunFiles(folder, plan, error)) {
		Say("%s", error.c_str());
		return StatusFailure;
	}
	DosRunSettings settings;
	settings.DosBox = DosBoxCommand(dosbox);
	for (const std::string &arg : DosBoxArguments(folder, plan))
		settings.DosBox.push_back(arg);
	settings.Folder = folder;
	settings.TimeLimit = options.TimeLimit;
	settings.StartLimit = StartLimit(options);
	SetDosBoxEnvironment();
	OutputWriter output;
	DosRunResult result = RunInDosBox(settings, output);
	return Conclude(result, output, options, dosbox, plan, settings.StartLimit, folder);
}

// Runs the program in the project's kept DOSBox (see warm.h): true with the
// status when it ran there, false when the build is to run cold.
static bool RunKept(const RunnerOptions &options, const std::string &dosbox, const RunPlan &plan, int &status)
{
	WarmSettings settings;
	settings.DosBox = DosBoxCommand(dosbox);
	settings.TimeLimit = options.TimeLimit;
	settings.StartLimit = StartLimit(options);
	settings.IdleLimit = options.IdleLimit;
	SetDosBoxEnvironment();
	OutputWriter output;
	DosRunResult result;
	std::string folder, why;
	WarmOutcome outcome = RunWarm(settings, plan, output, result, folder, why);
	if (outcome != WarmOutcome::Ran) {
		const char *sayCold = std::getenv("ASMFILTER_DOSBOX_SAY_COLD");
		if (outcome == WarmOutcome::Refused || (sayCold != nullptr && *sayCold != 0))
			Say("this build runs cold: %s", why.c_str());
		return false;
	}
	status = Conclude(result, output, options, dosbox, plan, settings.StartLimit, folder);
	return true;
}

// Checks the command line and the folders, runs, and cleans up.
static int Main(const std::vector<std::string> &args)
{
	RunnerOptions options;
	std::string error;
	if (!ParseRunnerOptions(args, options, error))
		return UsageError(error);
	if (options.Help) {
		std::fputs(RunnerUsage, stdout);
		return std::fflush(stdout) == 0 ? 0 : StatusFailure;
	}
	if (options.Version) {
		std::printf("asmfilter-dosbox %s\n", ASMFILTER_VERSION);
		return std::fflush(stdout) == 0 ? 0 : StatusFailure;
	}
	if (options.Stop) {
		std::string root = AbsoluteFolder(options.Project);
		if (root.empty())
			return UsageError("no such project folder: " + options.Project);
		if (!StopKeepers(root, error)) {
			Say("%s", error.c_str());
			return StatusFailure;
		}
		return 0;
	}
	if (!OpenDosCodePage(options.Encoding, error))
		return UsageError(error);
	// DOSBox first: without it nothing else matters.
	std::string dosbox = FindDosBox(options.DosBox, options.DefaultDosBox);
	if (dosbox.empty()) {
		Say("DOSBox is not installed ('%s' is not found; %s)", options.DosBox.c_str(), DosBoxHint());
		return StatusNotFound;
	}
	if (options.Command.empty())
		return UsageError("no DOS program to run");
	const std::string &program = options.Command.front();
	std::string refusal =
	    " is a batch file, whose errorlevel DOSBox's shell does not hand back: name the "
	    "program it runs";
	std::string extension = program.size() >= 4 ? program.substr(program.size() - 4) : std::string();
	for (char &c : extension)
		c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
	if (extension == ".BAT")
		return UsageError(program + refusal);
	RunPlan plan;
	plan.Root = AbsoluteFolder(options.Project);
	if (plan.Root.empty())
		return UsageError("no such project folder: " + options.Project);
	if (!Mountable(plan.Root, error))
		return UsageError(error);
	for (const Mount &mount : options.Mounts) {
		plan.Mounts.push_back({mount.Letter, AbsoluteFolder(mount.Folder)});
		if (!Mountable(plan.Mounts.back().Folder, error))
			return UsageError(error);
	}
	std::string batch = BatchFileOf(program, plan.Root, plan.Mounts);
	if (!batch.empty())
		return UsageError(
		    program + " is a batch file (DOS runs " + batch +
		    " for it), whose errorlevel DOSBox's shell does not hand back: name the program "
		    "it runs");
	if (!MakeDosCommandLine(options.Command, options.Encoding, plan.CommandLine, error))
		return UsageError(error);
	plan.Own = OwnLetter(plan.Mounts);
	if (plan.Own == 0)
		return UsageError("no drive letter is left for the runner's own folder");
	if (!options.Conf.empty()) {
		std::error_code failure;
		plan.Conf = TextOf(std::filesystem::absolute(PathOf(options.Conf), failure));
	}

	if (!options.Cold) {
		int status = 0;
		bool ran = RunKept(options, dosbox, plan, status);
		if (Interrupted() != 0)
			EndAsInterrupted(Interrupted());
		if (ran)
			return status;
	}

	RemoveAbandonedFolders();
	std::string folder = MakeWorkFolder(error);
	if (folder.empty()) {
		Say("%s", error.c_str());
		return StatusFailure;
	}
	int status = Mountable(folder, error) ? Run(options, dosbox, plan, folder) : UsageError(error);
	RemoveWorkFolder(folder);
	if (Interrupted() != 0)
		EndAsInterrupted(Interrupted());
	return status;
}

int main(int argc, char **argv)
{
	HostArguments(argc, argv);
	// The keeper of a kept DOSBox: this program started again by itself.
	if (argc > 1 && std::strcmp(argv[1], "--keeper") == 0)
		return KeeperMain(std::vector<std::string>(argv + 1, argv + argc));
	WatchInterrupts();
	std::vector<std::string> args(argv + 1, argv + argc);
	return Main(args);
}
