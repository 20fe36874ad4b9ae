// SPDX-License-Identifier: MIT
// The host tools' system calls on POSIX: open(2), read(2), write(2) and
// strerror(3).
#include "host/host_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The arguments are bytes already; the tools show them as they are.
void HostArguments(int &, char **&) {}

int HostOpenFile(const char *path, int &error)
{
	int fd = open(path, O_RDONLY);
	if (fd < 0)
		error = errno;
	return fd;
}

// Opened without waiting (a FIFO's open waits for a writer), then looked at.
int HostOpenRegularFile(const char *path, int &error)
{
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
	if (fd < 0) {
		error = errno;
		return -1;
	}
	struct stat status;
	if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
		error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
		close(fd);
		return -1;
	}
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	return fd;
}

// A descriptor is its own number.
int HostTakeInput(long long native, int &)
{
	return static_cast<int>(native);
}

void HostCloseInput(int input)
{
	close(input);
}

long HostRead(int input, unsigned char *bytes, size_t n, int &error)
{
	for (;;) {
		ssize_t got = read(input, bytes, n);
		if (got >= 0)
			return static_cast<long>(got);
		if (errno != EINTR) {
			error = errno;
			return -1;
		}
	}
}

// Piece by piece when the output takes only part; a write that takes nothing
// is a failure (EIO), since it would never end.
bool HostWriteAll(int output, const char *bytes, size_t n, int &error)
{
	while (n > 0) {
		ssize_t written = write(output, bytes, n);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			error = written < 0 ? errno : EIO;
			return false;
		}
		bytes += written;
		n -= static_cast<size_t>(written);
	}
	return true;
}

const char *HostErrorText(int error)
{
	return std::strerror(error);
}
