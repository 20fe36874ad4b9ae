// SPDX-License-Identifier: MIT
// A DOS run followed by looking at its folder every few hundredths of a
// second: the log's new bytes go to the reader, LEVEL.TXT says the program
// has ended. The log's making says the program has started (the batch
// file's redirection makes it just before), and the time limit counts from
// there.
#include "dosbox/dos_run.h"

#include "dosbox/host_paths.h"
#include "dosbox/run_files.h"
#include "dosbox/runner_system.h"
#include "process/process.h"

#include <chrono>
#include <fstream>
#include <thread>

// How often the folder is looked at: output reaches the reader within this
// and the time DOSBox takes to write it.
static constexpr auto PollInterval = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// Follows the log: what it holds past what was handed on so far.
class LogFollower
{
      public:
	LogFollower(const std::string &folder, LogReader &reader)
	    : Path(PathOf(folder) / OutputLogName), Reader(reader)
	{
	}

	// Hands on what is new; true when the log is there.
	bool Look()
	{
		std::ifstream log(Path, std::ios::binary);
		if (!log)
			return false;
		log.seekg(static_cast<std::streamoff>(Copied));
		char piece[8192];
		while (log.read(piece, sizeof piece), log.gcount() > 0) {
			size_t n = static_cast<size_t>(log.gcount());
			Reader.Take(piece, n);
			Copied += n;
		}
		return true;
	}

      private:
	std::filesystem::path Path;
	LogReader &Reader;
	size_t Copied = 0;
};

int LevelInFile(const std::string &path)
{
	std::ifstream file(PathOf(path), std::ios::binary);
	std::string text;
	if (!file || !std::getline(file, text) || file.eof())
		return -1;
	int level = 0;
	bool digits = false;
	for (char c : text)
		if (c >= '0' && c <= '9') {
			level = level * 10 + (c - '0');
			digits = true;
		}
	return digits && level <= 255 ? level : -1;
}

// Asks DOSBox to end, and stops it with all it started when it has not
// ended within the grace period.
static void EndDosBox(Process *dosbox)
{
	int status = 0;
	if (!AskProcessToEnd(dosbox) || !WaitForProcessFor(dosbox, DosBoxGraceMilliseconds, status))
		StopProcess(dosbox);
	WaitForProcess(dosbox);
	EndProcess(dosbox);
}

DosRunResult RunInDosBox(const DosRunSettings &settings, LogReader &reader)
{
	DosRunResult result;
	std::string error;
	PipeEnd output = OpenOutputFile(TextOf(PathOf(settings.Folder) / DosBoxOutputName), error);
	if (output == NoPipe) {
		result.End = DosRunEnd::CannotStart;
		result.Error = error;
		return result;
	}
	Process *dosbox = StartProcess(settings.DosBox, settings.Folder, NoPipe, output, output, error);
	ClosePipe(output);
	if (dosbox == nullptr) {
		result.End = DosRunEnd::CannotStart;
		result.Error = error;
		return result;
	}
	LogFollower log(settings.Folder, reader);
	Clock::time_point launched = Clock::now(), started;
	for (;;) {
		int status = 0;
		bool dosboxEnded = WaitForProcessFor(dosbox, 0, status);
		if (!result.Started && (result.Started = log.Look()))
			started = Clock::now();
		else if (result.Started)
			log.Look();
		int level = LevelInFile(TextOf(PathOf(settings.Folder) / LevelName));
		if (level >= 0) {
			// The log was closed with the program's end; what is left of
			// it is on the host.
			log.Look();
			result.Level = level;
			StopProcess(dosbox);
			WaitForProcess(dosbox);
			EndProcess(dosbox);
			return result;
		}
		if (dosboxEnded) {
			log.Look();
			result.End = DosRunEnd::DosBoxEnded;
			result.DosBoxStatus = status;
			EndProcess(dosbox);
			return result;
		}
		Clock::time_point now = Clock::now();
		bool late = result.Started ? settings.TimeLimit > 0 &&
		                                 now - started >= std::chrono::seconds(settings.TimeLimit)
		                           : settings.StartLimit > 0 &&
		                                 now - launched >= std::chrono::seconds(settings.StartLimit);
		if (late || Interrupted() != 0) {
			result.End = late ? DosRunEnd::TimedOut : DosRunEnd::Interrupted;
			EndDosBox(dosbox);
			log.Look();
			return result;
		}
		std::this_thread::sleep_for(PollInterval);
	}
}
