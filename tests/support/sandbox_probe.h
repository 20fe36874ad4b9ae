// Probes of a program's sandbox from outside: make it try a call it does not
// need, or trace it and read back which calls it made once confined.
#pragma once

#include "support/run_program.h"

#include <string>
#include <vector>

// Runs program with args through env(1), with a library preloaded that
// tries to create the file marker at the program's first read(2).
RunResult RunCreatingMarker(const std::string &program, const std::vector<std::string> &args,
                            const std::string &input, const std::string &marker);

// A program that tries to create a file after start-up, beside a control
// run of /bin/cat that shows the preloaded library does create it when
// nothing stops it. The file is removed again after each run.
struct OpenAfterStartProbe {
	RunResult Control;
	bool ControlCreated = false;
	RunResult Confined;
	bool ConfinedCreated = false;
};
OpenAfterStartProbe ProbeOpenAfterStart(const std::string &program, const std::string &input);

// A program run with a library preloaded that, at its first read, tries the
// attempt named by setting (as NAME=VALUE; see open_after_start.cpp), beside
// a control run of /bin/cat that shows what the attempt does when nothing
// stops it. extraDescriptor, when not -1, is open in both as descriptor 7 on
// a file holding one byte.
struct AttemptProbe {
	RunResult Control;
	RunResult Confined;
};
AttemptProbe ProbeAttempt(const std::string &program, const std::vector<std::string> &args,
                          const std::string &input, const std::string &setting, bool inheritDescriptor);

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
