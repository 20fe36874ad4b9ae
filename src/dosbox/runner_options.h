// SPDX-License-Identifier: MIT
// The runner's command line.
#pragma once

#include <string>
#include <vector>

// A host folder mounted as a DOS drive.
struct Mount {
	char Letter; // upper case
	std::string Folder;
};

struct RunnerOptions {
	std::string Project = ".";
	std::vector<Mount> Mounts;
	long TimeLimit = 120; // seconds; 0: none
	std::string Encoding = "CP437";
	std::string Conf;
	std::string DosBox = "dosbox";
	bool DefaultDosBox = true;
	bool Cold = false;    // no DOSBox kept for this build
	long IdleLimit = 600; // seconds a kept DOSBox waits for the next build
	bool Stop = false;    // end the project's kept DOSBoxes
	bool Help = false;
	bool Version = false;
	std::vector<std::string> Command; // the DOS program and its arguments
};

// Reads the options; false with the usage error in error.
bool ParseRunnerOptions(const std::vector<std::string> &args, RunnerOptions &options, std::string &error);

// The usage text for --help.
extern const char RunnerUsage[];
