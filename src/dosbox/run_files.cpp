// SPDX-License-Identifier: MIT
// The run's files. The batch file runs the program with its standard output
// redirected into the log; IF ERRORLEVEL, which tells "at least N", then
// writes the errorlevel, from 255 down.
#include "dosbox/run_files.h"

#include "dosbox/host_paths.h"

#include <fstream>

// Writes bytes to the file; false with the reason in error.
static bool WriteFile(const std::string &folder, const char *name, const std::string &bytes,
                      std::string &error)
{
	std::ofstream file(PathOf(folder) / name, std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	file.close();
	if (!file) {
		error = "cannot write " + TextOf(PathOf(folder) / name);
		return false;
	}
	return true;
}

// A path as a DOSBox command line takes it: % doubled.
std::string DosBoxPath(const std::string &path)
{
	std::string text;
	for (char c : path) {
		text += c;
		if (c == '%')
			text += '%';
	}
	return text;
}

// The batch file: the hook, the errorlevel preset to 255 (so that a program
// that never ran shows), the program with its output in the log, and its
// errorlevel written out.
static std::string Batch(const RunPlan &plan)
{
	std::string own(1, plan.Own);
	std::string text =
	    "@ECHO OFF\r\n" + own + ":\\FLUSH.COM\r\n" + own + ":\\PRESET.COM\r\nC:\r\nCD \\\r\n";
	text += DosBoxPath(plan.CommandLine) + " >" + own + ":\\" + OutputLogName + "\r\n";
	for (int level = 255; level >= 0; --level)
		text += "IF ERRORLEVEL " + std::to_string(level) + " GOTO L" + std::to_string(level) + "\r\n";
	for (int level = 255; level >= 0; --level)
		text += ":L" + std::to_string(level) + "\r\nECHO " + std::to_string(level) + " >" + own +
		        ":\\" + LevelName + "\r\nGOTO END\r\n";
	text += ":END\r\nEXIT\r\n";
	return text;
}

std::string DosBoxConf(const std::string &folder, const RunPlan &plan, const std::string &batch)
{
	std::string text = "[sdl]\nfullscreen=false\noutput=surface\n[mixer]\nnosound=true\n[midi]\n"
	                   "mpu401=none\nmididevice=none\n[speaker]\npcspeaker=false\ntandy=off\n"
	                   "disney=false\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n[autoexec]\n@ECHO OFF\n";
	text += "MOUNT C \"" + DosBoxPath(plan.Root) + "\"\n";
	for (const Mount &mount : plan.Mounts)
		text += std::string("MOUNT ") + mount.Letter + " \"" + DosBoxPath(mount.Folder) + "\"\n";
	text += std::string("MOUNT ") + plan.Own + " \"" + DosBoxPath(folder) + "\"\n";
	text += std::string(1, plan.Own) + ":\\" + batch + "\n";
	return text;
}

bool WriteRunFiles(const std::string &folder, const RunPlan &plan, std::string &error)
{
	std::string flush(reinterpret_cast<const char *>(FlushCom), FlushComSize);
	// MOV AX,4CFFh; INT 21h: ends with errorlevel 255.
	std::string preset = "\xB8\xFF\x4C\xCD\x21";
	return WriteFile(folder, "FLUSH.COM", flush, error) &&
	       WriteFile(folder, "PRESET.COM", preset, error) &&
	       WriteFile(folder, "RUN.BAT", Batch(plan), error) &&
	       WriteFile(folder, "defaults.conf", "[cpu]\ncycles=max\n", error) &&
	       WriteFile(folder, "run.conf", DosBoxConf(folder, plan, "RUN.BAT"), error);
}

std::vector<std::string> DosBoxArguments(const std::string &folder, const RunPlan &plan)
{
	std::vector<std::string> args{"-conf", TextOf(PathOf(folder) / "defaults.conf")};
	if (!plan.Conf.empty()) {
		args.push_back("-conf");
		args.push_back(plan.Conf);
	}
	args.push_back("-conf");
	args.push_back(TextOf(PathOf(folder) / "run.conf"));
	return args;
}
