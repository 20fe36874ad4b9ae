// Loaded with LD_PRELOAD into a program under test: at the program's first
// read(2) it tries to create the file named by ASMFILTER_MARKER, then reads.
// A confined program is killed by that attempt; one that is not leaves the
// file behind.
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Looked up when the library is loaded, long before the program confines
// itself.
static const char *Marker = std::getenv("ASMFILTER_MARKER");
static bool Tried;

extern "C" ssize_t read(int fd, void *bytes, size_t n)
{
	if (!Tried && Marker != nullptr) {
		Tried = true;
		int made = open(Marker, O_WRONLY | O_CREAT | O_EXCL, 0600);
		if (made >= 0)
			close(made);
	}
	return static_cast<ssize_t>(syscall(SYS_read, fd, bytes, n));
}
