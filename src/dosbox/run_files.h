// SPDX-License-Identifier: MIT
// The files a DOS run needs in the runner's own folder (a drive of its own
// in DOSBox): the flush hook, the batch file that runs the program with its
// output redirected and writes its errorlevel, and DOSBox's settings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dosbox/runner_options.h"

// FLUSH.COM (src/dosbox/flush.asm, built with nasm).
extern const unsigned char FlushCom[];
extern const size_t FlushComSize;

// What the program's run is made of.
struct RunPlan {
	std::string Root;          // the project folder, drive C:, absolute
	std::vector<Mount> Mounts; // absolute folders
	char Own;                  // the drive letter of the runner's folder
	std::string CommandLine;   // in the program's code page
	std::string Conf;          // the user's configuration, or empty
};

// The names of the files in the runner's folder.
inline constexpr const char *OutputLogName = "OUTPUT.LOG";
inline constexpr const char *LevelName = "LEVEL.TXT";
inline constexpr const char *DosBoxOutputName = "dosbox.out";

// Writes the files into folder; false with the reason in error.
bool WriteRunFiles(const std::string &folder, const RunPlan &plan, std::string &error);

// A path as a DOSBox command line takes it: % doubled.
std::string DosBoxPath(const std::string &path);

// DOSBox's settings: silent, no window; the mounts, folder as the runner's
// own drive, and the batch file (a name on that drive) to run.
std::string DosBoxConf(const std::string &folder, const RunPlan &plan, const std::string &batch);

// DOSBox's arguments after its own name: the configurations to read.
std::vector<std::string> DosBoxArguments(const std::string &folder, const RunPlan &plan);
