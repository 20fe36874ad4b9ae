// Loaded with LD_PRELOAD into a program under test: at the program's first
// read(2) it makes one call the program itself would not make, then reads.
// With ASMFILTER_MARKER it tries to create that file: a confined program is
// killed by the attempt, one that is not leaves the file behind. With
// ASMFILTER_OPEN_PATH it calls openat(2) on that path with the flags in
// ASMFILTER_OPEN_FLAGS (a number) and says on standard error what came of
// it: "probe: openat gave a descriptor" or "probe: openat failed: ERRNO".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Looked up when the library is loaded, long before the program confines
// itself.
static const char *Marker = std::getenv("ASMFILTER_MARKER");
static const char *OpenPath = std::getenv("ASMFILTER_OPEN_PATH");
static const char *OpenFlags = std::getenv("ASMFILTER_OPEN_FLAGS");
static bool Tried;

// The open with the given flags, its outcome on standard error.
static void TryOpen()
{
	long flags = std::strtol(OpenFlags == nullptr ? "0" : OpenFlags, nullptr, 0);
	long fd = syscall(SYS_openat, AT_FDCWD, OpenPath, flags, 0600);
	char said[64];
	int n = fd >= 0 ? std::snprintf(said, sizeof said, "probe: openat gave a descriptor\n")
	                : std::snprintf(said, sizeof said, "probe: openat failed: %d\n", errno);
	if (fd >= 0)
		syscall(SYS_close, fd);
	syscall(SYS_write, 2, said, n);
}

extern "C" ssize_t read(int fd, void *bytes, size_t n)
{
	if (!Tried && Marker != nullptr) {
		Tried = true;
		int made = open(Marker, O_WRONLY | O_CREAT | O_EXCL, 0600);
		if (made >= 0)
			close(made);
	}
	if (!Tried && OpenPath != nullptr) {
		Tried = true;
		TryOpen();
	}
	return static_cast<ssize_t>(syscall(SYS_read, fd, bytes, n));
}
