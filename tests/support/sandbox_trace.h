// Runs a program under strace and reads back which system calls it made
// after it confined itself.
#pragma once

#include "support/run_program.h"

#include <string>
#include <vector>

// Where strace is expected; the tests that need it skip when it is missing.
inline const std::string StracePath = "/usr/bin/strace";

// Runs path with options under `strace -f`; the trace comes back in trace.
RunResult RunTraced(const std::string &path, const RunOptions &options, std::string &trace);

struct CallsAfterSandbox {
	bool Loaded = false;            // a seccomp filter was loaded
	std::vector<std::string> Calls; // each later call as traced: "read(0, ...) = 5"
};
CallsAfterSandbox ReadCallsAfterSandbox(const std::string &trace);

// The calls that begin with none of the allowed prefixes ("read(0, ").
std::vector<std::string> CallsNotAllowed(const std::vector<std::string> &calls,
                                         const std::vector<std::string> &allowed);
