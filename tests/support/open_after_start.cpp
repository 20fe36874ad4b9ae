// Loaded with LD_PRELOAD into a program under test: at the program's first
// read(2), long after start-up, it tries what a confined program must not be
// able to do, then reads. Which attempt is chosen by the environment:
//
//   ASMFILTER_MARKER=PATH     create the file PATH; a confined program is
//                             killed by the attempt, one that is not leaves
//                             the file behind
//   ASMFILTER_INHERITED=N     read descriptor N, which the program inherited
//                             open, and say on standard error whether it could
//   ASMFILTER_FOREIGN_EXIT=1  end with status 77 through the 32-bit call
//                             interface, whose call numbers mean other calls
//   ASMFILTER_OPEN=FLAGS PATH call openat(2) on PATH with FLAGS (a number)
//                             and say on standard error what came of it
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Looked up when the library is loaded, long before the program confines
// itself.
static const char *Marker = std::getenv("ASMFILTER_MARKER");
static const char *Inherited = std::getenv("ASMFILTER_INHERITED");
static const char *ForeignExit = std::getenv("ASMFILTER_FOREIGN_EXIT");
static const char *OpenCall = std::getenv("ASMFILTER_OPEN");
static bool Tried;

// Writes text to standard error with the raw call, as a confined program may.
static void Say(const char *text)
{
	syscall(SYS_write, 2, text, std::strlen(text));
}

static void TryOnce()
{
	if (Marker != nullptr) {
		int made = open(Marker, O_WRONLY | O_CREAT | O_EXCL, 0600);
		if (made >= 0)
			close(made);
	}
	if (Inherited != nullptr) {
		char byte;
		long got = syscall(SYS_read, std::atoi(Inherited), &byte, 1);
		Say(got == 1         ? "inherited descriptor: readable\n"
		    : errno == EBADF ? "inherited descriptor: closed\n"
		                     : "inherited descriptor: unreadable\n");
	}
	if (OpenCall != nullptr) {
		char *path = nullptr;
		long flags = std::strtol(OpenCall, &path, 0);
		long fd = syscall(SYS_openat, AT_FDCWD, path + 1, flags, 0600);
		if (fd >= 0)
			syscall(SYS_close, fd);
		Say(fd >= 0            ? "openat: a descriptor\n"
		    : errno == ENOTDIR ? "openat: not a folder\n"
		                       : "openat: failed\n");
	}
#if defined(__x86_64__)
	// The 32-bit interface's call 1 is exit; in the 64-bit numbering, 1 is
	// write, which the sandbox allows.
	if (ForeignExit != nullptr) {
		long status = 77, call = 1;
		asm volatile("int $0x80" : "+a"(call) : "b"(status) : "memory");
	}
#endif
}

extern "C" ssize_t read(int fd, void *bytes, size_t n)
{
	if (!Tried) {
		Tried = true;
		TryOnce();
	}
	return static_cast<ssize_t>(syscall(SYS_read, fd, bytes, n));
}
