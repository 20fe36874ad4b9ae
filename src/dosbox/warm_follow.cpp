// SPDX-License-Identifier: MIT
// The runner's side of a build in a kept DOSBox, the same on every platform:
// the build handed over through the kept DOSBox's drive, its log followed,
// its errorlevel read, and the keeper told.
#include "dosbox/warm.h"

#include "dosbox/host_paths.h"
#include "dosbox/runner_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using Clock = std::chrono::steady_clock;

// How often the runner looks at the kept DOSBox's drive during a build.
static constexpr auto PollInterval = std::chrono::milliseconds(5);

WarmOutcome FollowWarmBuild(const WarmSettings &settings, const RunPlan &plan, const std::string &drive,
                            unsigned long number, Clock::time_point launched, KeeperLine &line,
                            LogReader &reader, DosRunResult &result, std::string &why)
{
	std::string logPath = drive + "/" + JobLogName(number);
	std::string levelPath = drive + "/" + JobLevelName(number);
	if (!PutWarmFile(drive + "/JOB.BAT", JobBatch(plan, number))) {
		line.Close();
		why = "cannot write the build's batch file";
		return WarmOutcome::Cold;
	}
	{
		std::fstream control(PathOf(drive + "/CONTROL.DAT"),
		                     std::ios::binary | std::ios::in | std::ios::out);
		std::string go = GoRecord();
		control.write(go.data(), static_cast<std::streamsize>(go.size()));
		control.close();
		if (!control) {
			line.Close();
			why = "cannot write the control file";
			return WarmOutcome::Cold;
		}
	}
	size_t copied = 0;
	Clock::time_point started;
	auto look = [&]() {
		std::ifstream log(PathOf(logPath), std::ios::binary);
		if (!log)
			return false;
		log.seekg(static_cast<std::streamoff>(copied));
		char piece[8192];
		while (log.read(piece, sizeof piece), log.gcount() > 0) {
			size_t n = static_cast<size_t>(log.gcount());
			reader.Take(piece, n);
			copied += n;
		}
		return true;
	};
	for (;;) {
		if (!result.Started && (result.Started = look()))
			started = Clock::now();
		else if (result.Started)
			look();
		int level = LevelInFile(levelPath);
		if (level >= 0) {
			look();
			result.End = DosRunEnd::Ended;
			result.Level = level;
			std::error_code failure;
			std::filesystem::remove(PathOf(logPath), failure);
			std::filesystem::remove(PathOf(levelPath), failure);
			line.Done();
			line.Close();
			return WarmOutcome::Ran;
		}
		// A wait begun again with no errorlevel written: the build was
		// lost (never run); DOSBox is not to be trusted.
		std::string control = ReadControl(drive);
		if (control.size() == ControlSize && control[0] == ControlWaiting &&
		    LevelInFile(levelPath) < 0) {
			line.Close();
			if (!result.Started && copied == 0) {
				why = "DOSBox lost the build";
				return WarmOutcome::Cold;
			}
			result.End = DosRunEnd::DosBoxEnded;
			result.DosBoxStatus = 0;
			return WarmOutcome::Ran;
		}
		if (line.Spoke()) {
			std::string answer = line.Receive();
			look();
			// Before the program started (its log is made first), nothing
			// of the build has run: a DOSBox that ended meanwhile had been
			// ended while it waited (through a launcher it is seen late), and
			// the build runs cold.
			if (!result.Started && copied == 0) {
				line.Close();
				why = answer.rfind("ended ", 0) == 0 ? "the kept DOSBox had ended"
				                                     : "the keeper went";
				return WarmOutcome::Cold;
			}
			result.End = DosRunEnd::DosBoxEnded;
			result.DosBoxStatus =
			    answer.rfind("ended ", 0) == 0 ? std::atoi(answer.c_str() + 6) : -9;
			// The keeper removes its folder once the runner has gone: DOSBox's
			// last words are read before.
			return WarmOutcome::Ran;
		}
		Clock::time_point now = Clock::now();
		bool late = result.Started ? settings.TimeLimit > 0 &&
		                                 now - started >= std::chrono::seconds(settings.TimeLimit)
		                           : settings.StartLimit > 0 &&
		                                 now - launched >= std::chrono::seconds(settings.StartLimit);
		if (late || Interrupted() != 0) {
			result.End = late ? DosRunEnd::TimedOut : DosRunEnd::Interrupted;
			look();
			line.Close(); // the keeper ends DOSBox, and itself
			return WarmOutcome::Ran;
		}
		std::this_thread::sleep_for(PollInterval);
	}
}
