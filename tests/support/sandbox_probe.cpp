// SPDX-License-Identifier: MIT
#include "support/sandbox_probe.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes bytes into the traced process at address, a word at a time.
static void Poke(pid_t pid, unsigned long address, const std::string &bytes)
{
	for (size_t at = 0; at < bytes.size(); at += sizeof(long)) {
		long word = 0;
		std::memcpy(&word, bytes.data() + at, std::min(sizeof word, bytes.size() - at));
		ptrace(PTRACE_POKEDATA, pid, address + at, word);
	}
}

// Turns the call the process stopped at into the injection.
static void Inject(pid_t pid, user_regs_struct &regs, Injection injection, const std::string &marker,
                   int flags)
{
	if (injection == Injection::ReadInherited) {
		regs.rdi = 7;
	} else {
		// The path goes well below the stack pointer, past the red zone.
		unsigned long path = (regs.rsp - 4096) & ~15ul;
		Poke(pid, path, marker + '\0');
		regs.orig_rax = SYS_openat;
		regs.rdi = static_cast<unsigned long>(AT_FDCWD);
		regs.rsi = path;
		regs.rdx = static_cast<unsigned long>(
		    injection == Injection::Open ? flags : O_WRONLY | O_CREAT | O_EXCL);
		regs.r10 = 0600;
	}
	ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
}

InjectedCall InjectAtFirstRead(const std::string &program, const std::vector<std::string> &args,
                               const std::string &input, int inputFd, Injection injection,
                               const std::string &marker, int flags)
{
	InjectedCall result;
	std::string byteFile = WriteTempFile("x");
	int in[2];
	if (pipe(in) != 0)
		return result;
	pid_t pid = fork();
	if (pid == 0) {
		dup2(in[0], 0);
		close(in[0]);
		close(in[1]);
		int devNull = open("/dev/null", O_WRONLY);
		dup2(devNull, 1);
		dup2(devNull, 2);
		close(devNull);
		if (injection == Injection::ReadInherited) {
			int byte = open(byteFile.c_str(), O_RDONLY);
			dup2(byte, 7);
			close(byte);
		}
		std::vector<char *> argv = {const_cast<char *>(program.c_str())};
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	close(in[0]);
	ssize_t ignored = write(in[1], input.data(), input.size());
	(void)ignored;
	close(in[1]);
	int status = 0;
	waitpid(pid, &status, 0); // stopped at the exec
	ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
	// Until the injection, every call's entry and exit stop; then its exit
	// stop, where a refused call already carries the signal that ends the
	// program; then the program runs on, its signals handed on.
	enum { Looking, Injected, Done } state = Looking;
	bool entering = true;
	int pass = 0;
	for (;;) {
		ptrace(state == Done ? PTRACE_CONT : PTRACE_SYSCALL, pid, nullptr, pass);
		pass = 0;
		if (waitpid(pid, &status, 0) != pid || WIFEXITED(status))
			break;
		if (WIFSIGNALED(status)) {
			result.Signal = WTERMSIG(status);
			break;
		}
		if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
			pass = WSTOPSIG(status);
			continue;
		}
		user_regs_struct regs;
		ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
		if (state == Injected) {
			result.Result = static_cast<long>(regs.rax);
			state = Done;
		} else if (entering && regs.orig_rax == SYS_read && static_cast<int>(regs.rdi) == inputFd) {
			result.Reached = true;
			state = Injected;
			Inject(pid, regs, injection, marker, flags);
		}
		entering = !entering;
	}
	unlink(byteFile.c_str());
	return result;
}

OpenAfterStartProbe ProbeOpenAfterStart(const std::string &program, const std::vector<std::string> &args,
                                        const std::string &input, int inputFd)
{
	OpenAfterStartProbe probe;
	std::string marker = WriteTempFile("");
	unlink(marker.c_str());
	probe.Control = InjectAtFirstRead("/bin/cat", {}, input, 0, Injection::CreateFile, marker);
	probe.ControlCreated = access(marker.c_str(), F_OK) == 0;
	unlink(marker.c_str());
	probe.Confined = InjectAtFirstRead(program, args, input, inputFd, Injection::CreateFile, marker);
	probe.ConfinedCreated = access(marker.c_str(), F_OK) == 0;
	unlink(marker.c_str());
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
