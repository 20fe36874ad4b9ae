#include "support/sandbox_probe.h"

#include <sstream>
#include <unistd.h>

RunResult RunCreatingMarker(const std::string &program, const std::vector<std::string> &args,
                            const std::string &input, const std::string &marker)
{
	RunOptions options;
	options.Input = input;
	options.Args = {"LD_PRELOAD=" OPEN_AFTER_START_PATH, "ASMFILTER_MARKER=" + marker, program};
	options.Args.insert(options.Args.end(), args.begin(), args.end());
	return RunProgram("/usr/bin/env", options);
}

OpenAfterStartProbe ProbeOpenAfterStart(const std::string &program, const std::string &input)
{
	OpenAfterStartProbe probe;
	std::string marker = WriteTempFile("");
	unlink(marker.c_str());
	probe.Control = RunCreatingMarker("/bin/cat", {}, input, marker);
	probe.ControlCreated = access(marker.c_str(), F_OK) == 0;
	unlink(marker.c_str());
	probe.Confined = RunCreatingMarker(program, {}, input, marker);
	probe.ConfinedCreated = access(marker.c_str(), F_OK) == 0;
	unlink(marker.c_str());
	return probe;
}

// Through sh, which opens descriptor 7 when asked and then becomes env, which
// becomes the program.
static RunResult RunAttempting(const std::string &program, const std::vector<std::string> &args,
                               const std::string &input, const std::string &setting,
                               const std::string &byteFile)
{
	RunOptions options;
	options.Input = input;
	options.Args = {"-c",
	                byteFile.empty() ? "exec \"$@\"" : "exec \"$@\" 7<\"$0\"",
	                byteFile.empty() ? "sh" : byteFile,
	                "/usr/bin/env",
	                "LD_PRELOAD=" OPEN_AFTER_START_PATH,
	                setting,
	                program};
	options.Args.insert(options.Args.end(), args.begin(), args.end());
	return RunProgram("/bin/sh", options);
}

AttemptProbe ProbeAttempt(const std::string &program, const std::vector<std::string> &args,
                          const std::string &input, const std::string &setting, bool inheritDescriptor)
{
	std::string byteFile = inheritDescriptor ? WriteTempFile("x") : "";
	AttemptProbe probe;
	probe.Control = RunAttempting("/bin/cat", {}, input, setting, byteFile);
	probe.Confined = RunAttempting(program, args, input, setting, byteFile);
	if (!byteFile.empty())
		unlink(byteFile.c_str());
	return probe;
}

RunResult RunTraced(const std::string &path, const RunOptions &options, std::string &trace)
{
	std::string log = WriteTempFile("");
	RunOptions traced = options;
	traced.Args = {"-f", "-o", log, path};
	traced.Args.insert(traced.Args.end(), options.Args.begin(), options.Args.end());
	RunResult r = RunProgram(StracePath, traced);
	trace = ReadFile(log);
	unlink(log.c_str());
	return r;
}

// A line of `strace -f -o` starts with the process id; a call resumed after
// a signal or another process was already seen when it started, and lines of
// "---" and "+++" are signals and exits, not calls.
CallsAfterSandbox ReadCallsAfterSandbox(const std::string &trace)
{
	CallsAfterSandbox result;
	std::istringstream lines(trace);
	std::string line;
	while (std::getline(lines, line)) {
		size_t call = line.find_first_not_of("0123456789 ");
		if (call == std::string::npos)
			continue;
		line.erase(0, call);
		if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0 || line.rfind("<...", 0) == 0)
			continue;
		if (!result.Loaded) {
			result.Loaded = line.rfind("seccomp(SECCOMP_SET_MODE_FILTER, ", 0) == 0 &&
			                line.size() > 4 && line.compare(line.size() - 4, 4, " = 0") == 0;
			continue;
		}
		result.Calls.push_back(line);
	}
	return result;
}

std::vector<std::string> CallsNotAllowed(const std::vector<std::string> &calls,
                                         const std::vector<std::string> &allowed)
{
	std::vector<std::string> wrong;
	for (const std::string &c : calls) {
		bool ok = false;
		for (const std::string &a : allowed)
			ok = ok || c.rfind(a, 0) == 0;
		if (!ok)
			wrong.push_back(c);
	}
	return wrong;
}
