// SPDX-License-Identifier: MIT
#include "support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Starts a program under test with chosen descriptors, feeds and drains it, and collects what came
// of it. RunProgram does this in one go: Spawn forks and execs, Pump moves the bytes, Reap waits
// for the exit and reads the temporary files. A test that must act while the child runs calls
// Spawn itself, talks through the descriptors with ReadFor or ReadUntil, and ends with Finish. The
// Child carries the open descriptors and temporary paths between these steps, with -1 for a closed
// descriptor.
static void Fail(const char *what)
{
	throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Reads fd into got until done says so, the input ends or five seconds
// have passed.
template <typename Done> static void ReadInto(int fd, std::string &got, Done done)
{
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!done() && std::chrono::steady_clock::now() < until) {
		struct pollfd p = {fd, POLLIN, 0};
		// Waiting in slices of 100 ms lets the loop look at the deadline even when nothing
		// arrives; an interrupted poll is simply tried again.
		if (poll(&p, 1, 100) <= 0)
			continue;
		char buf[4096];
		ssize_t n = read(fd, buf, sizeof buf);
		if (n <= 0)
			break;
		got.append(buf, static_cast<size_t>(n));
	}
}

// The result is shorter than want after a timeout or end of input, and may be longer, as one read
// takes up to 4096 bytes.
std::string ReadFor(int fd, size_t want)
{
	std::string got;
	ReadInto(fd, got, [&] { return got.size() >= want; });
	return got;
}

// The search covers all of got, so text split over two reads is found, and text already in got
// returns at once without reading.
bool ReadUntil(int fd, const std::string &text, std::string &got)
{
	ReadInto(fd, got, [&] { return got.find(text) != std::string::npos; });
	return got.find(text) != std::string::npos;
}

std::string ReadAll(int fd)
{
	std::string data;
	char buf[65536];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
		if (n > 0)
			data.append(buf, static_cast<size_t>(n));
	return data;
}

std::string ReadFile(const std::string &path)
{
	int fd = open(path.c_str(), O_RDONLY);
	if (fd < 0)
		Fail("open");
	std::string data = ReadAll(fd);
	close(fd);
	return data;
}

// The file stays until the caller unlinks the returned path.
std::string WriteTempFile(const std::string &contents)
{
	char path[] = "/tmp/asmfilter-test-XXXXXX";
	int fd = mkstemp(path);
	if (fd < 0)
		Fail("mkstemp");
	size_t done = 0;
	while (done < contents.size()) {
		ssize_t n = write(fd, contents.data() + done, contents.size() - done);
		if (n < 0)
			Fail("write");
		done += static_cast<size_t>(n);
	}
	close(fd);
	return path;
}

// The returned Child owns the parent's ends of pipes and sockets; descriptors passed as Given
// remain the caller's to close.
Child Spawn(const std::string &path, const RunOptions &options)
{
	// A child may stop reading before its input is all written (a 0x1A ends
	// the filter's input): that must not kill the test.
	signal(SIGPIPE, SIG_IGN);
	Child child;
	int inChild = -1, inParent = -1, outChild = -1, outParent = -1;
	std::string inputFile;

	switch (options.In) {
	case InputKind::Pipe: {
		int p[2];
		if (pipe(p) != 0)
			Fail("pipe");
		inChild = p[0];
		inParent = p[1];
		break;
	}
	case InputKind::SeqPacket: {
		int s[2];
		if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, s) != 0)
			Fail("socketpair");
		inChild = s[0];
		inParent = s[1];
		break;
	}
	case InputKind::File:
		inputFile = WriteTempFile(options.Input);
		inChild = open(inputFile.c_str(), O_RDONLY);
		// The open descriptor keeps the contents alive, so the name can go already and nothing is
		// left to clean up later.
		unlink(inputFile.c_str());
		break;
	case InputKind::Directory:
		inChild = open("/tmp", O_RDONLY | O_DIRECTORY);
		break;
	case InputKind::Closed:
		break;
	case InputKind::Given:
		inChild = options.InputDescriptor;
		break;
	}

	switch (options.Out) {
	case OutputKind::File:
		child.OutputPath = WriteTempFile("");
		outChild = open(child.OutputPath.c_str(), O_WRONLY | O_TRUNC);
		break;
	case OutputKind::Pipe:
	case OutputKind::ClosedPipe: {
		int p[2];
		if (pipe(p) != 0)
			Fail("pipe");
		outChild = p[1];
		// With no reader left before the child starts, its first write to the pipe fails.
		if (options.Out == OutputKind::ClosedPipe)
			close(p[0]);
		else
			outParent = p[0];
		break;
	}
	case OutputKind::SeqPacket: {
		int s[2];
		// This socket type keeps message boundaries, so each read in Pump returns the bytes of one
		// write by the child.
		if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, s) != 0)
			Fail("socketpair");
		outChild = s[1];
		outParent = s[0];
		break;
	}
	case OutputKind::DevFull:
		outChild = open("/dev/full", O_WRONLY);
		break;
	case OutputKind::Closed:
		break;
	case OutputKind::Given:
		outChild = options.OutputDescriptor;
		break;
	}

	// Errors go to a file, which never fills up like a pipe, so Pump need not drain them.
	child.ErrorPath = WriteTempFile("");
	int errChild = open(child.ErrorPath.c_str(), O_WRONLY | O_TRUNC);

	pid_t pid = fork();
	if (pid < 0)
		Fail("fork");
	if (pid == 0) {
		// The child keeps 0, 1 and 2 and nothing else of the test's: a
		// terminal's master side or a pipe's other end left open would change
		// what its reads and writes see.
		if (inChild >= 0)
			dup2(inChild, 0);
		else
			close(0);
		if (outChild >= 0)
			dup2(outChild, 1);
		else
			close(1);
		dup2(errChild, 2);
		// This must follow the dup2 calls, since it also closes the descriptors they copied from.
		close_range(3, ~0u, 0);
		// An ignored signal stays ignored across exec, so the parent's SIG_IGN has to be undone
		// here.
		signal(SIGPIPE, SIG_DFL);
		signal(SIGINT, options.IgnoreInterrupt ? SIG_IGN : SIG_DFL);
#ifdef ASMFILTER_COVERAGE_COUNTS
		// The coverage runtime writes its counts after the filter has given the
		// signal back; without this the limit would kill it there.
		if (options.FileSizeLimit >= 0)
			signal(SIGXFSZ, SIG_IGN);
#endif
		if (options.FileSizeLimit >= 0) {
			struct rlimit limit = {static_cast<rlim_t>(options.FileSizeLimit),
			                       static_cast<rlim_t>(options.FileSizeLimit)};
			setrlimit(RLIMIT_FSIZE, &limit);
		}
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(path.c_str()));
		for (const std::string &a : options.Args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		execv(path.c_str(), argv.data());
		// _exit skips the exit handlers and stdio buffers copied from the test process, which
		// would otherwise run or be flushed twice.
		_exit(127);
	}
	close(errChild);
	if (inChild >= 0 && options.In != InputKind::Given)
		close(inChild);
	// If the parent kept the child's write end, reading the output would never reach its end.
	if (outChild >= 0 && options.Out != OutputKind::Given)
		close(outChild);
	child.Pid = pid;
	child.InputFd = inParent;
	child.OutputFd = outParent;
	return child;
}

// Feeds the input in pieces while draining the output, so neither side stalls.
static void Pump(Child &child, const RunOptions &options, RunResult &result)
{
	size_t sent = 0;
	const std::string &input = options.Input;
	bool feeding = child.InputFd >= 0 && options.In != InputKind::File;
	// A blocking write of a large input could hang on a full pipe while the child hangs on its own
	// full output.
	if (feeding)
		fcntl(child.InputFd, F_SETFL, O_NONBLOCK);
	if (!feeding && child.InputFd >= 0 && !options.KeepInputOpen) {
		close(child.InputFd);
		child.InputFd = -1;
	}
	for (;;) {
		if (feeding && sent == input.size() && !options.KeepInputOpen) {
			close(child.InputFd);
			child.InputFd = -1;
			feeding = false;
		}
		struct pollfd fds[2];
		int n = 0;
		int inSlot = -1, outSlot = -1;
		if (feeding && sent < input.size()) {
			fds[n] = {child.InputFd, POLLOUT, 0};
			inSlot = n++;
		}
		if (child.OutputFd >= 0) {
			fds[n] = {child.OutputFd, POLLIN, 0};
			outSlot = n++;
		}
		// Reached when the output is not a pipe or socket and the input is sent; the child may
		// still be running, and Reap waits for it.
		if (n == 0)
			return;
		if (poll(fds, static_cast<nfds_t>(n), 10000) <= 0)
			throw std::runtime_error("the child neither read nor wrote for 10 s");
		if (inSlot >= 0 && (fds[inSlot].revents & (POLLOUT | POLLERR | POLLHUP))) {
			// A ChunkSize of 3 offers 8 bytes as 3, 3 and 2; zero offers all that is left.
			size_t piece = options.ChunkSize > 0 ? static_cast<size_t>(options.ChunkSize)
			                                     : input.size() - sent;
			if (piece > input.size() - sent)
				piece = input.size() - sent;
			ssize_t w = write(child.InputFd, input.data() + sent, piece);
			if (w > 0)
				sent += static_cast<size_t>(w);
			else if (w < 0 && errno != EAGAIN) {
				close(child.InputFd); // the child is gone or stopped reading
				child.InputFd = -1;
				feeding = false;
			}
		}
		if (outSlot >= 0 && (fds[outSlot].revents & (POLLIN | POLLHUP | POLLERR))) {
			char buf[65536];
			ssize_t r = read(child.OutputFd, buf, sizeof buf);
			if (r <= 0) {
				close(child.OutputFd);
				child.OutputFd = -1;
				// A child may close its output and still read, so feeding goes on.
				if (!feeding)
					return;
			} else {
				result.Output.append(buf, static_cast<size_t>(r));
				// Over a plain pipe these are sizes of reads, which may join several writes.
				result.Writes.push_back(static_cast<size_t>(r));
			}
		}
	}
}

static void Reap(Child &child, RunResult &result)
{
	int status = 0;
	while (waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (WIFEXITED(status)) {
		result.ExitStatus = WEXITSTATUS(status);
	} else if (WIFSIGNALED(status)) {
		result.Signal = WTERMSIG(status);
	}
	// Only after the wait are the files sure to hold everything the child wrote.
	result.Errors = ReadFile(child.ErrorPath);
	unlink(child.ErrorPath.c_str());
	if (!child.OutputPath.empty()) {
		result.Output = ReadFile(child.OutputPath);
		unlink(child.OutputPath.c_str());
	}
}

RunResult Finish(Child &child, const RunOptions &options)
{
	RunResult result;
	if (child.InputFd >= 0) {
		close(child.InputFd);
		child.InputFd = -1;
	}
	RunOptions rest = options;
	// The test has already written its input by hand; clearing it keeps Pump from counting it as
	// unsent.
	rest.Input.clear();
	rest.KeepInputOpen = false;
	Pump(child, rest, result);
	Reap(child, result);
	return result;
}

RunResult RunProgram(const std::string &path, const RunOptions &options)
{
	Child child = Spawn(path, options);
	RunResult result;
	Pump(child, options, result);
	Reap(child, result);
	return result;
}

// Polls /proc until the child's current system call begins with prefix.
static bool WaitUntilInCall(pid_t pid, const char *prefix, int timeoutMs)
{
	std::string where = "/proc/" + std::to_string(pid) + "/syscall";
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (std::chrono::steady_clock::now() < until) {
		std::string line;
		int fd = open(where.c_str(), O_RDONLY);
		if (fd >= 0) {
			line = ReadAll(fd);
			close(fd);
		}
		if (line.rfind(prefix, 0) == 0)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return false;
}

// "0 0x0 ..." is read(2) on descriptor 0.
bool WaitUntilReadingInput(pid_t pid, int timeoutMs)
{
	return WaitUntilInCall(pid, "0 0x0 ", timeoutMs);
}

// "1 0x1 ..." is write(2) on descriptor 1.
bool WaitUntilWritingOutput(pid_t pid, int timeoutMs)
{
	// The space after 0x1 matters: without it descriptor 16, shown as 0x10, would match too.
	return WaitUntilInCall(pid, "1 0x1 ", timeoutMs);
}

Terminal OpenRawTerminal()
{
	Terminal t;
	if (openpty(&t.Master, &t.Slave, nullptr, nullptr, nullptr) != 0)
		return t;
	struct termios raw;
	tcgetattr(t.Slave, &raw);
	// Raw mode stops echo and the translation of CR and LF, so bytes cross the terminal unchanged.
	cfmakeraw(&raw);
	tcsetattr(t.Slave, TCSANOW, &raw);
	return t;
}

std::string WithoutLostNames(const std::string &errors)
{
	std::string kept;
	size_t at = 0;
	while (at < errors.size()) {
		size_t end = errors.find('\n', at);
		// The newline belongs to its line, so dropping a warning leaves no empty line; a last line
		// without one is handled too.
		end = end == std::string::npos ? errors.size() : end + 1;
		std::string line = errors.substr(at, end - at);
		if (!(line.starts_with("asmfilter-decode: warning: ") &&
		      line.find(": its messages name no host file (") != std::string::npos))
			kept += line;
		at = end;
	}
	return kept;
}
