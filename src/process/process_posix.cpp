// SPDX-License-Identifier: MIT
// Builds on POSIX: posix_spawnp into a process group of its own, pipes, and
// SIGKILL for the whole group.
#include "process/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

struct Process {
	pid_t Pid;         // also the group's number
	int EndWatch = -1; // a pidfd, once ProcessEndWatch has asked for one
};

bool MakePipe(PipeEnd &readEnd, PipeEnd &writeEnd, std::string &error)
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0) {
		error = std::strerror(errno);
		return false;
	}
	readEnd = ends[0];
	writeEnd = ends[1];
	return true;
}

long ReadPipe(PipeEnd end, char *bytes, size_t n)
{
	for (;;) {
		ssize_t got = read(static_cast<int>(end), bytes, n);
		if (got >= 0 || errno != EINTR)
			return static_cast<long>(got);
	}
}

bool WritePipe(PipeEnd end, const char *bytes, size_t n)
{
	while (n > 0) {
		ssize_t written = write(static_cast<int>(end), bytes, n);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		bytes += written;
		n -= static_cast<size_t>(written);
	}
	return true;
}

void ClosePipe(PipeEnd &end)
{
	if (end == NoPipe)
		return;
	close(static_cast<int>(end));
	end = NoPipe;
}

PipeEnd OpenOutputFile(const std::string &path, std::string &error)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0) {
		error = std::strerror(errno);
		return NoPipe;
	}
	return fd;
}

// The arguments as exec takes them: pointers into argv, then a null one.
static std::vector<char *> ArgumentsOf(const std::vector<std::string> &argv)
{
	std::vector<char *> args;
	for (const std::string &arg : argv)
		args.push_back(const_cast<char *>(arg.c_str()));
	args.push_back(nullptr);
	return args;
}

// The child's standard streams, its folder, a group of its own, and the
// signals the server ignores (SIGPIPE, SIGXFSZ) back at their defaults.
Process *StartProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                      PipeEnd output, PipeEnd errors, std::string &error)
{
	std::vector<char *> args = ArgumentsOf(argv);
	posix_spawn_file_actions_t actions;
	posix_spawnattr_t attributes;
	posix_spawn_file_actions_init(&actions);
	posix_spawnattr_init(&attributes);
	if (input == NoPipe)
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&actions, static_cast<int>(input), 0);
	posix_spawn_file_actions_adddup2(&actions, static_cast<int>(output), 1);
	posix_spawn_file_actions_adddup2(&actions, static_cast<int>(errors), 2);
	posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
	sigset_t defaults, none;
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	sigaddset(&defaults, SIGXFSZ);
	sigaddset(&defaults, SIGINT);
	sigaddset(&defaults, SIGTERM);
	sigemptyset(&none);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setpgroup(&attributes, 0);
	posix_spawnattr_setflags(&attributes,
	                         POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	pid_t pid = -1;
	int failure = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	if (failure != 0) {
		error = std::strerror(failure);
		return nullptr;
	}
	return new Process{pid};
}

void StopProcess(Process *process)
{
	kill(-process->Pid, SIGKILL);
}

// Waits without reaping: the group keeps its number until EndProcess, so
// that a StopProcess in between cannot reach another group.
int WaitForProcess(Process *process)
{
	siginfo_t info{};
	while (waitid(P_PID, static_cast<id_t>(process->Pid), &info, WEXITED | WNOWAIT) != 0 &&
	       errno == EINTR) {
	}
	return info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
}

bool AskProcessToEnd(Process *process)
{
	kill(-process->Pid, SIGTERM);
	return true;
}

// Looks every few milliseconds: a build's end is rare enough.
bool WaitForProcessFor(Process *process, long milliseconds, int &status)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	for (;;) {
		siginfo_t info{};
		int result =
		    waitid(P_PID, static_cast<id_t>(process->Pid), &info, WEXITED | WNOWAIT | WNOHANG);
		if (result == 0 && info.si_pid != 0) {
			status = info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
			return true;
		}
		if (result != 0 && errno != EINTR)
			return false;
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void EndProcess(Process *process)
{
	kill(-process->Pid, SIGKILL);
	while (waitpid(process->Pid, nullptr, 0) < 0 && errno == EINTR) {
	}
	if (process->EndWatch >= 0)
		close(process->EndWatch);
	delete process;
}

// The signals that end the server, and with it its builds.
static void EndingSignals(sigset_t &set)
{
	sigemptyset(&set);
	sigaddset(&set, SIGTERM);
	sigaddset(&set, SIGINT);
	sigaddset(&set, SIGHUP);
}

// The signals are taken by one thread of their own; every other thread
// inherits them blocked. A build starts with none blocked (StartProcess).
static void TakeSignals(void (*stop)())
{
	sigset_t set;
	EndingSignals(set);
	int signal = 0;
	while (sigwait(&set, &signal) != 0) {
	}
	stop();
	AskLeftoversToEnd(BuildGraceMilliseconds);
	EndLeftovers();
	std::signal(signal, SIG_DFL);
	pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
	raise(signal);
	_exit(128 + signal);
}

void WatchOverBuilds(void (*stop)())
{
	prctl(PR_SET_CHILD_SUBREAPER, 1);
	pid_t parent = getppid();
	prctl(PR_SET_PDEATHSIG, SIGHUP);
	sigset_t set;
	EndingSignals(set);
	pthread_sigmask(SIG_BLOCK, &set, nullptr);
	std::thread(TakeSignals, stop).detach();
	// A parent that died before it could be watched is said at once.
	if (getppid() != parent)
		kill(getpid(), SIGHUP);
}

// The variable StartDetachedProcess adds to a detached process's
// environment: what marks it, with a session of its own, as started apart
// from the build (a runner's keeper), whatever it is named.
static constexpr char DetachedMark[] = "ASMFILTER_DETACHED=1";

// True when the process pid was started by StartDetachedProcess: its
// environment, as it was when it started, holds the mark. False when it
// cannot be read (the process is then ended like any other).
static bool StartedDetached(long pid)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%ld/environ", pid);
	FILE *file = std::fopen(path, "r");
	if (file == nullptr)
		return false;
	std::string entry;
	bool marked = false;
	for (int c = std::fgetc(file); c != EOF && !marked; c = std::fgetc(file)) {
		if (c != 0) {
			entry += static_cast<char>(c);
			continue;
		}
		marked = entry == DetachedMark;
		entry.clear();
	}
	std::fclose(file);
	return marked || entry == DetachedMark;
}

// The processes whose parent is the server: those that still run, and those
// that have ended and are not yet waited for. With spareDetached, one that
// still runs in a session of its own and was started detached is left out.
static std::vector<pid_t> Children(std::vector<pid_t> &ended, bool spareDetached = false)
{
	std::vector<pid_t> children;
	pid_t self = getpid();
	DIR *proc = opendir("/proc");
	if (proc == nullptr)
		return children;
	while (struct dirent *entry = readdir(proc)) {
		char *end = nullptr;
		long pid = std::strtol(entry->d_name, &end, 10);
		if (end == entry->d_name || *end != 0 || pid == self)
			continue;
		char path[64];
		std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
		FILE *stat = std::fopen(path, "r");
		if (stat == nullptr)
			continue;
		char line[512];
		size_t n = std::fread(line, 1, sizeof line - 1, stat);
		std::fclose(stat);
		line[n] = 0;
		// "PID (NAME) STATE PPID ...": the name may hold anything, so the
		// fields are read after its last ')'.
		const char *close = std::strrchr(line, ')');
		char state = 0;
		long ppid = 0, group = 0, session = 0;
		if (close == nullptr ||
		    std::sscanf(close + 1, " %c %ld %ld %ld", &state, &ppid, &group, &session) != 4 ||
		    ppid != self)
			continue;
		if (state == 'Z' || state == 'X')
			ended.push_back(static_cast<pid_t>(pid));
		else if (!(spareDetached && session == pid && StartedDetached(pid)))
			children.push_back(static_cast<pid_t>(pid));
	}
	closedir(proc);
	return children;
}

// Every running child is killed, with its group when it leads one; what it
// leaves becomes the server's child in turn, and is killed in the next
// round. With reap, those that have ended are waited for, so that none stays
// a zombie.
static void EndChildren(bool reap, bool spareDetached)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	for (;;) {
		std::vector<pid_t> ended;
		std::vector<pid_t> children = Children(ended, spareDetached);
		if (reap)
			for (pid_t child : ended)
				waitpid(child, nullptr, WNOHANG);
		if (children.empty() || std::chrono::steady_clock::now() > deadline)
			return;
		for (pid_t child : children) {
			kill(-child, SIGKILL);
			kill(child, SIGKILL);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

// Each running child is asked once, with its group; those that end stay
// unreaped for the build's thread (or EndLeftovers) to wait for.
void AskLeftoversToEnd(long milliseconds)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	std::vector<pid_t> ended;
	for (pid_t child : Children(ended)) {
		kill(-child, SIGTERM);
		kill(child, SIGTERM);
	}
	while (!Children(ended).empty() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void EndLeftovers()
{
	EndChildren(true, false);
}

void EndBuildLeftovers()
{
	EndChildren(true, true);
}

void StopLeftovers()
{
	EndChildren(false, true);
}

[[noreturn]] void EndServer(int status)
{
	std::_Exit(status);
}

std::string ProgramFolder()
{
	char path[4096];
	ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	if (n <= 0)
		return std::string();
	std::string folder(path, static_cast<size_t>(n));
	size_t slash = folder.rfind('/');
	return slash == std::string::npos ? std::string() : folder.substr(0, slash == 0 ? 1 : slash);
}

bool IsProgramFile(const std::string &path)
{
	struct stat status;
	return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

const char *ProgramSuffix()
{
	return "";
}

PipeEnd StandardErrorEnd()
{
	return STDERR_FILENO;
}

void SignalProcess(Process *process, int signal)
{
	kill(-process->Pid, signal);
}

// Forked rather than spawned: the child asks to die with its parent
// (PR_SET_PDEATHSIG) before it runs the program, and gives up when the
// parent is already gone. Its group is set on both sides, so that it is the
// group's before either goes on.
Process *StartBoundProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                           PipeEnd output, PipeEnd errors, std::string &error)
{
	std::vector<char *> args = ArgumentsOf(argv);
	int in = input == NoPipe ? open("/dev/null", O_RDONLY | O_CLOEXEC) : static_cast<int>(input);
	if (in < 0) {
		error = std::strerror(errno);
		return nullptr;
	}
	pid_t self = getpid();
	pid_t pid = fork();
	if (pid < 0) {
		error = std::strerror(errno);
		if (input == NoPipe)
			close(in);
		return nullptr;
	}
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != self)
			_exit(127);
		setpgid(0, 0);
		if (chdir(folder.c_str()) != 0)
			_exit(127);
		dup2(in, 0);
		dup2(static_cast<int>(output), 1);
		dup2(static_cast<int>(errors), 2);
		closefrom(3);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, nullptr);
		for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM})
			std::signal(signal, SIG_DFL);
		execvp(args[0], args.data());
		_exit(127);
	}
	setpgid(pid, pid);
	if (input == NoPipe)
		close(in);
	return new Process{pid};
}

// Spawned in a session of its own with every signal at its default and none
// blocked. The handed descriptors are first moved above those they go to,
// so that none is overwritten before it is handed on.
bool StartDetachedProcess(const std::vector<std::string> &argv, const std::string &folder,
                          const std::vector<PipeEnd> &handed, std::string &error)
{
	std::vector<char *> args = ArgumentsOf(argv);
	std::vector<std::string> variables{DetachedMark};
	for (char **variable = environ; *variable != nullptr; ++variable)
		if (std::strcmp(*variable, DetachedMark) != 0)
			variables.push_back(*variable);
	std::vector<char *> environment;
	for (std::string &variable : variables)
		environment.push_back(variable.data());
	environment.push_back(nullptr);
	int lowest = std::max(10, 3 + static_cast<int>(handed.size()));
	std::vector<int> high;
	for (PipeEnd end : handed) {
		int moved = fcntl(static_cast<int>(end), F_DUPFD_CLOEXEC, lowest);
		if (moved < 0) {
			error = std::strerror(errno);
			for (int made : high)
				close(made);
			return false;
		}
		high.push_back(moved);
	}
	posix_spawn_file_actions_t actions;
	posix_spawnattr_t attributes;
	posix_spawn_file_actions_init(&actions);
	posix_spawnattr_init(&attributes);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	for (size_t k = 0; k < high.size(); ++k)
		posix_spawn_file_actions_adddup2(&actions, high[k], 3 + static_cast<int>(k));
	posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
	sigset_t defaults, none;
	sigfillset(&defaults);
	sigemptyset(&none);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setflags(&attributes,
	                         POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	pid_t pid = -1;
	int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environment.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	for (int end : high)
		close(end);
	if (failed != 0) {
		error = std::strerror(failed);
		return false;
	}
	return true;
}

void PauseProcess(Process *process)
{
	kill(-process->Pid, SIGSTOP);
}

void ResumeProcess(Process *process)
{
	kill(-process->Pid, SIGCONT);
}

// A pidfd, opened once; the process is not reaped before EndProcess, so
// that its number still names it.
PipeEnd ProcessEndWatch(Process *process)
{
	if (process->EndWatch < 0)
		process->EndWatch = static_cast<int>(syscall(SYS_pidfd_open, process->Pid, 0));
	return process->EndWatch < 0 ? NoPipe : process->EndWatch;
}
