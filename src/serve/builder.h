// SPDX-License-Identifier: MIT
// The builds: one at a time on a thread of their own, a save during a build
// giving one more build after it, each build's output read as the message
// stream, or as the assembler's console log with the filter's own rules, and
// published as diagnostics as they come.
#pragma once

#include "shown/file_name.h"

#include <string>
#include <string_view>
#include <vector>

struct BuildSettings {
	std::vector<std::string> Command; // argv, run with no shell
	std::string Workspace;            // the folder the build runs in (absolute)
	std::string Dir;                  // where relative names start (absolute)
	std::string Drives[26];           // the drives' folders (absolute), empty: not given
	bool Resolve = true;              // names looked up (not --no-resolve)
	bool Progress = false;            // the client takes work-done progress
};

// Starts the builds' thread with these settings and a first build.
void StartBuilds(const BuildSettings &settings);

// Asks for a build: it starts now, or after the running one (any number of
// requests during a build give one more).
void RequestBuild();

// Stops the running build (every process of it) and takes no more: asks it
// to end, and stops it when it has not after a grace period; waits a little
// for the build's process to end. What it had read is not published.
void StopBuilds();

// Stops the builds as StopBuilds does and, once the build thread is idle,
// waits until it has ended, so that the server ends with no thread of its
// own in the middle of ending (Wine lost the status of a server that ended
// then). For the main thread, when the server ends.
void EndBuilds();

// Asks the running build to end and takes no more, as StopBuilds, without
// waiting: for any thread, when the server must end. AskLeftoversToEnd and
// EndLeftovers then end it.
void KillBuilds();

// The client's answer to a request the builds sent (the creation of a
// progress token): ok when it was no error.
void BuildRequestAnswered(std::string_view id, bool ok);
