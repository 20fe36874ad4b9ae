// SPDX-License-Identifier: MIT
// One DOS program run in a DOSBox, its log followed: DOSBox is started on
// the run's folder (see run_files.h), the log is handed on as it grows, and
// the run ends when the batch file has written the program's errorlevel,
// when the time limit passes, when DOSBox ends first, or on an interrupt.
// DOSBox and all it started end with the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Takes the log's bytes as they come, in order, each once.
class LogReader
{
      public:
	virtual ~LogReader() = default;
	virtual void Take(const char *bytes, size_t n) = 0;
};

struct DosRunSettings {
	std::vector<std::string> DosBox; // DOSBox and its arguments
	std::string Folder;              // the run's folder; DOSBox runs in it
	long TimeLimit = 0;              // seconds from the program's start; 0: none
	long StartLimit = 0;             // seconds for DOSBox to start the program; 0: none
};

enum class DosRunEnd {
	Ended,       // the program ended; Level is its errorlevel
	TimedOut,    // a time limit passed; DOSBox was stopped
	DosBoxEnded, // DOSBox ended before the program; DosBoxStatus says how
	Interrupted, // the runner was interrupted; DOSBox was stopped
	CannotStart, // DOSBox did not start; Error says why
};

struct DosRunResult {
	DosRunEnd End = DosRunEnd::Ended;
	int Level = 0;
	int DosBoxStatus = 0;
	bool Started = false; // the program had started (its log was made)
	std::string Error;
};

// How long DOSBox is given to end after it is asked, before it is stopped.
inline constexpr long DosBoxGraceMilliseconds = 5000;

// Runs DOSBox and follows the log until the run ends.
DosRunResult RunInDosBox(const DosRunSettings &settings, LogReader &reader);

// The errorlevel a build's level file holds once its line is whole (its CR
// LF written): -1 before, or when it holds no level.
int LevelInFile(const std::string &path);
