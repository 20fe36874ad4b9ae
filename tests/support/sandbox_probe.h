// SPDX-License-Identifier: MIT
// Probes of a program's sandbox from outside: make it try a call it does not
// need, or trace it and read back which calls it made once confined.
#pragma once

#include "support/run_program.h"

#include <string>
#include <vector>

// What became of a program whose first read of its input a tracer turned
// into another call, long after start-up.
struct InjectedCall {
	bool Reached = false; // the program came to that read
	long Result = 0;      // the call's result (a negated errno), when it came back
	int Signal = 0;       // the signal that ended the program at the call, if any
};

enum class Injection {
	CreateFile,    // openat(AT_FDCWD, marker, O_WRONLY | O_CREAT | O_EXCL)
	ReadInherited, // a read of descriptor 7, which the program inherited open
	Open,          // openat(AT_FDCWD, path, flags)
};

// Runs program with args and input on a pipe under ptrace(2); at the entry
// of its first read of inputFd the call is replaced by the injection, which
// the kernel then checks against the program's sandbox like any call of its
// own; then it runs on to its end. For ReadInherited, descriptor 7 is
// open on a file of one byte when the program starts; CreateFile creates
// path, Open opens it with flags.
InjectedCall InjectAtFirstRead(const std::string &program, const std::vector<std::string> &args,
                               const std::string &input, int inputFd, Injection injection,
                               const std::string &path = "", int flags = 0);

// A program that tries to create a file after start-up, beside a control
// run of /bin/cat that shows the injected call does create it when nothing
// stops it. The file is removed again after each run.
struct OpenAfterStartProbe {
	InjectedCall Control;
	bool ControlCreated = false;
	InjectedCall Confined;
	bool ConfinedCreated = false;
};
OpenAfterStartProbe ProbeOpenAfterStart(const std::string &program, const std::vector<std::string> &args,
                                        const std::string &input, int inputFd);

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
