// SPDX-License-Identifier: MIT
// Builds on POSIX: posix_spawnp into a process group of its own, pipes, and
// SIGKILL for the whole group.
#include "process/process.h"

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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

struct Process {
	pid_t Pid; // also the group's number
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

// The child's standard streams, its folder, a group of its own, and the
// signals the server ignores (SIGPIPE, SIGXFSZ) back at their defaults.
Process *StartProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                      PipeEnd output, PipeEnd errors, std::string &error)
{
	std::vector<char *> args;
	for (const std::string &arg : argv)
		args.push_back(const_cast<char *>(arg.c_str()));
	args.push_back(nullptr);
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

// The name a kept DOSBox's keeper gives itself (src/dosbox/warm_posix.cpp):
// with a session of its own it is the runner's, not the build's.
static constexpr char KeeperName[] = "(asmfilter-keep)";

// The processes whose parent is the server: those that still run, and those
// that have ended and are not yet waited for. With spareKeepers, a keeper
// that still runs is left out.
static std::vector<pid_t> Children(std::vector<pid_t> &ended, bool spareKeepers = false)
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
		const char *open = std::strchr(line, '(');
		bool keeper = session == pid && open != nullptr &&
		              std::strncmp(open, KeeperName, sizeof KeeperName - 1) == 0 &&
		              open + sizeof KeeperName - 2 == close;
		if (state == 'Z' || state == 'X')
			ended.push_back(static_cast<pid_t>(pid));
		else if (!(keeper && spareKeepers))
			children.push_back(static_cast<pid_t>(pid));
	}
	closedir(proc);
	return children;
}

// Every running child is killed, with its group when it leads one; what it
// leaves becomes the server's child in turn, and is killed in the next
// round. With reap, those that have ended are waited for, so that none stays
// a zombie.
static void EndChildren(bool reap, bool spareKeepers)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	for (;;) {
		std::vector<pid_t> ended;
		std::vector<pid_t> children = Children(ended, spareKeepers);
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
