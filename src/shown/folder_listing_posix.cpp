// SPDX-License-Identifier: MIT
// Folder listings on POSIX hosts: openat(2) of the folder for reading only,
// getdents64(2) into a fixed buffer, close(2). opendir(3) would allocate.
#include "shown/folder_listing.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's record of one name, as getdents64 fills the buffer with them.
struct KernelNameRecord {
	unsigned long long Inode;
	long long Next;
	unsigned short Length; // of the whole record
	unsigned char Type;
	char Name[1]; // NUL-terminated
};

// One getdents64 call fills this; a folder with more names takes more calls.
alignas(8) static char Records[32768];

// True for "." and "..", which every folder holds and a lookup never needs.
static bool IsDotName(const char *name)
{
	return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool ListFolder(const char *path, void (*each)(std::string_view name, void *context), void *context)
{
	int fd = openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return false;
	bool complete = false;
	for (;;) {
		long n = syscall(SYS_getdents64, fd, Records, sizeof Records);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			complete = n == 0;
			break;
		}
		for (long at = 0; at < n;) {
			const KernelNameRecord *record =
			    reinterpret_cast<const KernelNameRecord *>(Records + at);
			const char *name = Records + at + offsetof(KernelNameRecord, Name);
			if (!IsDotName(name))
				each(std::string_view(name, std::strlen(name)), context);
			at += record->Length;
		}
	}
	close(fd);
	return complete;
}

bool HostNamesIgnoreCase()
{
	return false;
}

char HostFolderSeparator()
{
	return '/';
}

bool HostCurrentFolder(char *path, size_t size, int &error)
{
	if (getcwd(path, size) != nullptr)
		return true;
	error = errno;
	return false;
}

// realpath(3) with room for PATH_MAX bytes, then a check that the path is a
// folder.
bool HostFolderPath(const char *given, char *path, size_t size, int &error)
{
	char resolved[PATH_MAX];
	struct stat status;
	if (realpath(given, resolved) == nullptr || stat(resolved, &status) != 0) {
		error = errno;
		return false;
	}
	size_t length = std::strlen(resolved);
	if (!S_ISDIR(status.st_mode) || length >= size) {
		error = S_ISDIR(status.st_mode) ? ENAMETOOLONG : ENOTDIR;
		return false;
	}
	std::memcpy(path, resolved, length + 1);
	return true;
}
