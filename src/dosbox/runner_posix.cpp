// SPDX-License-Identifier: MIT
// The runner on POSIX: signals noted by a handler, DOSBox on PATH, standard
// output written with write(2), the folder under $TMPDIR.
#include "dosbox/runner_system.h"

#include "dosbox/host_paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

static volatile std::sig_atomic_t Signal = 0;

// Notes the first signal; a second one changes nothing.
static void Note(int signal)
{
	if (Signal == 0)
		Signal = signal;
}

// No SA_RESTART: a write that blocks on a full pipe ends, so that the
// interrupt is seen.
void WatchInterrupts()
{
	struct sigaction action {
	};
	action.sa_handler = Note;
	sigemptyset(&action.sa_mask);
	for (int signal : {SIGINT, SIGTERM, SIGHUP})
		sigaction(signal, &action, nullptr);
	std::signal(SIGPIPE, SIG_IGN);
}

int Interrupted()
{
	return Signal == 0 ? 0 : 128 + Signal;
}

[[noreturn]] void EndAsInterrupted(int status)
{
	std::signal(status - 128, SIG_DFL);
	raise(status - 128);
	_exit(status);
}

// True when path names a file that can be run.
static bool Runnable(const std::string &path)
{
	struct stat status;
	return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindDosBox(const std::string &command, bool)
{
	if (command.find('/') != std::string::npos)
		return Runnable(command) ? command : std::string();
	const char *path = std::getenv("PATH");
	std::string folders = path == nullptr ? "/usr/bin:/bin" : path;
	size_t start = 0;
	for (;;) {
		size_t end = folders.find(':', start);
		std::string folder =
		    folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + command;
		if (Runnable(candidate))
			return candidate;
		if (end == std::string::npos)
			return {};
		start = end + 1;
	}
}

const char *DosBoxHint()
{
	return "on Debian: apt-get install dosbox";
}

void SetDosBoxEnvironment()
{
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
}

std::vector<std::string> DosBoxPlatformArguments()
{
	return {};
}

OutputResult WriteOutput(const char *bytes, size_t n, std::string &error)
{
	while (n > 0) {
		ssize_t written = write(1, bytes, n);
		if (written < 0 && errno == EINTR) {
			if (Signal != 0)
				return OutputResult::Written;
			continue;
		}
		if (written < 0 && errno == EPIPE)
			return OutputResult::ReaderGone;
		if (written <= 0) {
			error = std::strerror(written < 0 ? errno : EIO);
			return OutputResult::Failed;
		}
		bytes += written;
		n -= static_cast<size_t>(written);
	}
	return OutputResult::Written;
}

std::string MakeWorkFolder(std::string &error)
{
	const char *temp = std::getenv("TMPDIR");
	std::string pattern =
	    std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/asmfilter-dosbox.XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr) {
		error = "cannot make a temporary folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
		        std::strerror(errno);
		return {};
	}
	return pattern;
}

void RemoveWorkFolder(const std::string &folder)
{
	std::error_code failure;
	std::filesystem::remove_all(PathOf(folder), failure);
}

// A signal always comes first on POSIX, so that no run leaves its folder.
void RemoveAbandonedFolders() {}
