// SPDX-License-Identifier: MIT
// A DOSBox kept warm on POSIX. The private folder is $XDG_RUNTIME_DIR/asmfilter
// (or /tmp/asmfilter-UID), the user's alone (checked); each kept DOSBox has a
// folder there named by its key, holding the keeper's socket, DOSBox's own
// output, and "drive", DOSBox's drive of the runner's own. A lock file beside
// it is held by the keeper for its whole life, so that one keeper at most
// runs per key. The keeper is this program, started with --keeper in a
// session of its own; its DOSBox is its child in a group of its own, dies
// with it, and is kept stopped (SIGSTOP) while no build runs.
//
// The runner and the keeper speak in lines: the runner asks "build IDLE" or
// "stop"; the keeper answers "go N" once DOSBox waits (N names the build's
// files), "busy" or "cold", and "ended STATUS" when DOSBox ends during the
// build; the runner says "done" when the program has ended and DOSBox may be
// kept. Anything else, or a runner gone, ends DOSBox and the keeper. After a
// build DOSBox runs on until it has halted in WAIT.COM for a while, and is
// stopped then (see SettleMilliseconds).
#include "dosbox/warm.h"

#include "dosbox/host_paths.h"
#include "dosbox/runner_system.h"
#include "process/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// ---- Both sides.

// The private folder, made when missing; refused unless it is a folder (not
// a link) of this user's with no access for anyone else.
static bool PrivateFolder(std::string &folder, std::string &error)
{
	const char *runtime = std::getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] == '/')
		folder = std::string(runtime) + "/asmfilter";
	else
		folder = "/tmp/asmfilter-" + std::to_string(geteuid());
	if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
		error = "cannot make " + folder + ": " + std::strerror(errno);
		return false;
	}
	struct stat status;
	if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
	    (status.st_mode & 077) != 0) {
		error = folder + " is not a folder of this user's alone (mode 0700): no DOSBox is kept";
		return false;
	}
	return true;
}

// Fills a socket address for path; false when the path is too long for one.
static bool SocketAddress(const std::string &path, sockaddr_un &address)
{
	address = sockaddr_un{};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof address.sun_path)
		return false;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	return true;
}

// Writes a line to a socket; false when the other side has gone.
static bool SendLine(int socket, const std::string &line)
{
	std::string text = line + "\n";
	return send(socket, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads a line from a socket, waiting at most milliseconds (-1: for ever);
// empty when none came whole (the other side gone, or the time passed).
static std::string ReceiveLine(int socket, int milliseconds)
{
	std::string line;
	auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
	for (;;) {
		int wait = -1;
		if (milliseconds >= 0) {
			auto left =
			    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
			if (left.count() < 0)
				return {};
			wait = static_cast<int>(left.count());
		}
		pollfd one{socket, POLLIN, 0};
		int ready = poll(&one, 1, wait);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return {};
		char c;
		if (recv(socket, &c, 1, 0) != 1)
			return {};
		if (c == '\n')
			return line;
		if (line.size() > 100)
			return {};
		line += c;
	}
}

// ---- The keeper.

// How often a waiting keeper looks whether the project folder is still
// there: one whose folder was removed (a test's, say) ends.
static constexpr int RootLookMilliseconds = 5000;

// How often a keeper whose DOSBox runs after a build looks whether it has
// settled in WAIT.COM.
static constexpr int SettleLookMilliseconds = 10;

namespace
{
struct Keeper {
	std::string Folder, Drive;
	int Listener = 3;
	Process *DosBox = nullptr;
	int DosBoxDeath = -1; // a descriptor readable once DOSBox has ended
	long IdleLimit = 600;
	unsigned long Number = 0;
	std::string State; // WAIT.COM's first report of memory and vectors
	int Client = -1;
	Settling Settle; // whether DOSBox is stopped, and when to stop it
};
} // namespace

// Ends DOSBox and the keeper: the socket first, so that no runner comes.
[[noreturn]] static void EndKeeper(Keeper &keeper)
{
	unlink((keeper.Folder + "/socket").c_str());
	close(keeper.Listener);
	if (keeper.DosBox != nullptr) {
		StopProcess(keeper.DosBox);
		EndProcess(keeper.DosBox);
	}
	std::error_code failure;
	std::filesystem::remove_all(PathOf(keeper.Folder), failure);
	_exit(0);
}

// Set by SIGTERM, SIGINT or SIGHUP: the keeper is asked to end (the language
// server asks so at its own end).
static volatile sig_atomic_t KeeperAsked;

static void AskKeeper(int)
{
	KeeperAsked = 1;
}

// Ends the keeper when it was asked to.
static void EndWhenAsked(Keeper &keeper)
{
	if (KeeperAsked)
		EndKeeper(keeper);
}

// Starts DOSBox in a group of its own, in its drive's folder, its output in
// dosbox.out (the user's alone); it dies with the keeper.
static bool StartKeptDosBox(Keeper &keeper, const std::vector<std::string> &argv)
{
	std::string output = keeper.Folder + "/dosbox.out";
	int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (out < 0)
		return false;
	std::string error;
	keeper.DosBox = StartBoundProcess(argv, keeper.Drive, NoPipe, out, out, error);
	close(out);
	if (keeper.DosBox == nullptr)
		return false;
	keeper.DosBoxDeath = static_cast<int>(ProcessEndWatch(keeper.DosBox));
	return true;
}

// True when DOSBox has ended; its status (or the negated signal) in status.
static bool DosBoxEnded(Keeper &keeper, int &status)
{
	return WaitForProcessFor(keeper.DosBox, 0, status);
}

// Answers a runner that comes while another build runs: a stop ends all, a
// build is told to run cold.
static void AnswerOther(Keeper &keeper)
{
	int other = accept4(keeper.Listener, nullptr, nullptr, SOCK_CLOEXEC);
	if (other < 0)
		return;
	std::string request = ReceiveLine(other, 2000);
	if (request == "stop")
		EndKeeper(keeper);
	SendLine(other, "busy");
	close(other);
}

// Tells the runner that DOSBox ended during its build, and lets it read
// DOSBox's last words before the folder goes.
[[noreturn]] static void DosBoxGone(Keeper &keeper, int status)
{
	SendLine(keeper.Client, "ended " + std::to_string(status));
	pollfd one{keeper.Client, POLLIN, 0};
	poll(&one, 1, 10000);
	EndKeeper(keeper);
}

// Serves one build: DOSBox goes on until WAIT.COM waits (the first time,
// until it has started), the build is handed its number, and once the
// runner says the program has ended DOSBox runs on until PauseWhenSettled
// stops it.
static void Serve(Keeper &keeper)
{
	if (keeper.Settle.Paused)
		ResumeProcess(keeper.DosBox);
	keeper.Settle.Paused = false;
	// A DOSBox that waited before is back within milliseconds; one that is
	// not within HungSeconds hangs.
	auto hung = Clock::now() + std::chrono::seconds(HungSeconds);
	for (;;) {
		std::string control = ReadControl(keeper.Drive);
		if (control.size() == ControlSize && control[0] == ControlWaiting)
			break;
		int status = 0;
		if (DosBoxEnded(keeper, status) || (!keeper.State.empty() && Clock::now() >= hung)) {
			SendLine(keeper.Client, "cold");
			EndKeeper(keeper);
		}
		pollfd fds[2] = {{keeper.Client, POLLIN, 0}, {keeper.Listener, POLLIN, 0}};
		int ready = poll(fds, 2, 2);
		EndWhenAsked(keeper);
		if (ready > 0) {
			if (fds[0].revents != 0) // the runner went, or spoke out of turn
				EndKeeper(keeper);
			if (fds[1].revents != 0)
				AnswerOther(keeper);
		}
	}
	std::string state = ReadControl(keeper.Drive).substr(9);
	if (keeper.State.empty())
		keeper.State = state;
	if (state != keeper.State) { // a program left something resident
		SendLine(keeper.Client, "cold");
		EndKeeper(keeper);
	}
	++keeper.Number;
	if (!SendLine(keeper.Client, "go " + std::to_string(keeper.Number)))
		EndKeeper(keeper);
	for (;;) {
		pollfd fds[3] = {{keeper.Client, POLLIN, 0},
		                 {keeper.Listener, POLLIN, 0},
		                 {keeper.DosBoxDeath, POLLIN, 0}};
		int ready = poll(fds, keeper.DosBoxDeath >= 0 ? 3 : 2, keeper.DosBoxDeath >= 0 ? -1 : 100);
		EndWhenAsked(keeper);
		int status = 0;
		if (DosBoxEnded(keeper, status))
			DosBoxGone(keeper, status);
		if (ready <= 0)
			continue;
		if (fds[0].revents != 0) {
			if (ReceiveLine(keeper.Client, 2000) != "done")
				EndKeeper(keeper);
			keeper.Settle.Done = Clock::now();
			keeper.Settle.Waiting = Clock::time_point();
			close(keeper.Client);
			keeper.Client = -1;
			return;
		}
		if (fds[1].revents != 0)
			AnswerOther(keeper);
	}
}

int KeeperMain(const std::vector<std::string> &args)
{
	// --keeper FOLDER IDLE DOSBOX [ARGUMENT]...; the socket is 3, the lock 4.
	if (args.size() < 4)
		return 125;
	prctl(PR_SET_NAME, "asmfilter-keep");
	signal(SIGPIPE, SIG_IGN);
	struct sigaction asked {
	};
	asked.sa_handler = AskKeeper;
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
		sigaction(signal, &asked, nullptr);
	closefrom(5);
	Keeper keeper;
	keeper.Folder = args[1];
	PutWarmFile(keeper.Folder + "/pid", std::to_string(getpid()) + "\n");
	keeper.Drive = keeper.Folder + "/drive";
	keeper.IdleLimit = std::atol(args[2].c_str());
	// Not in the project folder: it may be removed or unmounted meanwhile.
	if (chdir(keeper.Folder.c_str()) != 0)
		EndKeeper(keeper);
	std::vector<std::string> dosbox(args.begin() + 3, args.end());
	if (!StartKeptDosBox(keeper, dosbox))
		EndKeeper(keeper);
	std::string root;
	std::getline(std::ifstream(PathOf(keeper.Folder + "/root"), std::ios::binary), root);
	auto idleSince = Clock::now();
	keeper.Settle.Done = idleSince; // DOSBox starts as after a build
	for (;;) {
		pollfd fds[2] = {{keeper.Listener, POLLIN, 0}, {keeper.DosBoxDeath, POLLIN, 0}};
		long wait = PauseWhenSettled(keeper.Settle, keeper.Drive, keeper.DosBox)
		                ? SettleLookMilliseconds
		                : RootLookMilliseconds;
		if (keeper.IdleLimit > 0) {
			auto left = std::chrono::seconds(keeper.IdleLimit) - (Clock::now() - idleSince);
			wait = std::clamp<long>(
			    std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 0, wait);
		}
		int ready = poll(fds, keeper.DosBoxDeath >= 0 ? 2 : 1, static_cast<int>(wait));
		EndWhenAsked(keeper);
		int status = 0;
		struct stat folder;
		bool idleOver = keeper.IdleLimit > 0 &&
		                Clock::now() - idleSince >= std::chrono::seconds(keeper.IdleLimit);
		if (idleOver || DosBoxEnded(keeper, status) || stat(root.c_str(), &folder) != 0)
			EndKeeper(keeper);
		if (ready <= 0 || fds[0].revents == 0)
			continue;
		keeper.Client = accept4(keeper.Listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (keeper.Client < 0)
			continue;
		std::string request = ReceiveLine(keeper.Client, 2000);
		if (request == "stop")
			EndKeeper(keeper);
		if (request.rfind("build ", 0) != 0) {
			close(keeper.Client);
			continue;
		}
		keeper.IdleLimit = std::atol(request.c_str() + 6);
		Serve(keeper);
		idleSince = Clock::now();
	}
}

// ---- The runner's side.

// Connects to the keeper at folder; -1 when none listens.
static int Connect(const std::string &folder)
{
	sockaddr_un address;
	if (!SocketAddress(folder + "/socket", address))
		return -1;
	int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (socket < 0)
		return -1;
	if (connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
		close(socket);
		return -1;
	}
	return socket;
}

// This program's own path, to start the keeper.
static std::string SelfPath()
{
	char path[4096];
	ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Lays out a new keeper's folder and starts it, in a session of its own,
// with the socket listening already and the lock it holds; false with why.
static bool StartKeeper(const std::string &folder, int lock, const WarmSettings &settings,
                        const RunPlan &plan, std::string &why)
{
	std::error_code failure;
	std::filesystem::remove_all(PathOf(folder), failure);
	std::string drive = folder + "/drive";
	if (mkdir(folder.c_str(), 0700) != 0 || mkdir(drive.c_str(), 0700) != 0) {
		why = "cannot make " + drive;
		return false;
	}
	if (drive.find_first_of("\"\n") != std::string::npos) {
		why = "DOSBox cannot mount " + drive;
		return false;
	}
	bool written = WriteKeptFiles(folder, plan);
	if (!written) {
		why = "cannot write the files of " + drive;
		return false;
	}
	sockaddr_un address;
	if (!SocketAddress(folder + "/socket", address)) {
		why = "the socket's path is too long: " + folder;
		return false;
	}
	int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
	    listen(listener, 8) != 0) {
		why = "cannot listen on " + folder + "/socket: " + std::strerror(errno);
		if (listener >= 0)
			close(listener);
		return false;
	}
	std::string self = SelfPath();
	std::vector<std::string> argv{self, "--keeper", folder, std::to_string(settings.IdleLimit)};
	argv.insert(argv.end(), settings.DosBox.begin(), settings.DosBox.end());
	argv.insert(argv.end(), {"-conf", folder + "/defaults.conf"});
	if (!plan.Conf.empty())
		argv.insert(argv.end(), {"-conf", plan.Conf});
	argv.insert(argv.end(), {"-conf", folder + "/kept.conf"});
	// The socket and the lock as 3 and 4.
	std::string error;
	bool started = StartDetachedProcess(argv, folder, {listener, lock}, error);
	close(listener);
	if (!started) {
		why = "cannot start the keeper: " + error;
		return false;
	}
	return true;
}

// True when the lock held through descriptor lock is still the file at path
// (not one that a clean-up removed meanwhile).
static bool StillThere(int lock, const std::string &path)
{
	struct stat held, named;
	return fstat(lock, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
	       held.st_dev == named.st_dev;
}

// Removes what keepers that did not end by themselves (killed) left in the
// private folder: each folder whose lock nobody holds, with its lock.
static void RemoveAbandonedKeepers(const std::string &base)
{
	std::error_code failure;
	for (const auto &entry : std::filesystem::directory_iterator(PathOf(base), failure)) {
		std::string path = TextOf(entry.path());
		if (path.size() < 5 || path.compare(path.size() - 5, 5, ".lock") != 0)
			continue;
		int lock = open(path.c_str(), O_RDWR | O_CLOEXEC);
		if (lock < 0)
			continue;
		if (flock(lock, LOCK_EX | LOCK_NB) == 0 && StillThere(lock, path)) {
			std::filesystem::remove_all(PathOf(path.substr(0, path.size() - 5)), failure);
			unlink(path.c_str());
		}
		close(lock);
	}
}

// Asks the keeper for the build; the socket, or -1 when the build runs cold.
// A keeper that starts DOSBox first answers once it waits, within the start
// limit; an interrupt meanwhile gives up.
static int AskForBuild(const std::string &folder, int lock, const WarmSettings &settings, const RunPlan &plan,
                       unsigned long &number, std::string &why)
{
	int socket = Connect(folder);
	if (socket < 0) {
		if (flock(lock, LOCK_EX | LOCK_NB) != 0 || !StillThere(lock, folder + ".lock")) {
			why = "a keeper starts or ends";
			return -1;
		}
		RemoveAbandonedKeepers(folder.substr(0, folder.rfind('/')));
		if (!StartKeeper(folder, lock, settings, plan, why))
			return -1;
		socket = Connect(folder);
		if (socket < 0) {
			why = "the new keeper does not answer";
			return -1;
		}
	}
	if (!SendLine(socket, "build " + std::to_string(settings.IdleLimit))) {
		close(socket);
		why = "the keeper went";
		return -1;
	}
	auto deadline = Clock::now() + std::chrono::seconds(settings.StartLimit);
	for (;;) {
		pollfd one{socket, POLLIN, 0};
		if (poll(&one, 1, 20) > 0) {
			std::string answer = ReceiveLine(socket, 2000);
			if (answer.rfind("go ", 0) == 0) {
				number = std::strtoul(answer.c_str() + 3, nullptr, 10);
				return socket;
			}
			why = answer.empty() ? "the keeper went" : "the keeper said " + answer;
			close(socket);
			return -1;
		}
		if ((settings.StartLimit > 0 && Clock::now() >= deadline) || Interrupted() != 0) {
			why = "the keeper did not hand DOSBox over in time";
			close(socket);
			return -1;
		}
	}
}

namespace
{
// The keeper's socket, as the runner hears it during a build.
class SocketLine : public KeeperLine
{
      public:
	explicit SocketLine(int socket) : Socket(socket) {}
	bool Spoke() override
	{
		pollfd one{Socket, POLLIN, 0};
		return poll(&one, 1, 0) > 0;
	}
	std::string Receive() override { return ReceiveLine(Socket, 1000); }
	void Done() override { SendLine(Socket, "done"); }
	void Close() override
	{
		if (Socket >= 0)
			close(Socket);
		Socket = -1;
	}

      private:
	int Socket;
};
} // namespace

WarmOutcome RunWarm(const WarmSettings &settings, const RunPlan &plan, LogReader &reader,
                    DosRunResult &result, std::string &folder, std::string &why)
{
	std::string base;
	if (!PrivateFolder(base, why))
		return WarmOutcome::Refused;
	folder = base + "/" + KeeperKey(plan, settings.DosBox);
	int lock = open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (lock < 0) {
		why = "cannot open " + folder + ".lock";
		return WarmOutcome::Cold;
	}
	unsigned long number = 0;
	Clock::time_point launched = Clock::now();
	int socket = AskForBuild(folder, lock, settings, plan, number, why);
	close(lock);
	if (socket < 0)
		return WarmOutcome::Cold;
	SocketLine line(socket);
	return FollowWarmBuild(settings, plan, folder + "/drive", number, launched, line, reader, result,
	                       why);
}

bool StopKeepers(const std::string &root, std::string &error)
{
	std::string base;
	if (!PrivateFolder(base, error))
		return false;
	std::error_code failure;
	for (const auto &entry : std::filesystem::directory_iterator(PathOf(base), failure)) {
		std::string folder = TextOf(entry.path());
		std::ifstream file(PathOf(folder + "/root"), std::ios::binary);
		std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		if (!file.is_open() || kept != root)
			continue;
		int socket = Connect(folder);
		if (socket < 0)
			continue;
		SendLine(socket, "stop");
		// The keeper's lock goes with it.
		int lock = open((folder + ".lock").c_str(), O_RDWR | O_CLOEXEC);
		if (lock >= 0) {
			flock(lock, LOCK_EX);
			close(lock);
		}
		close(socket);
	}
	return true;
}
