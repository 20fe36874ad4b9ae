// SPDX-License-Identifier: MIT
// The host tools' system calls on Windows: CreateFileW, ReadFile, WriteFile,
// WriteConsoleW and FormatMessageW. Bytes are read and written raw, never
// through the C runtime's text mode; texts for people are UTF-8 inside the
// tools and UTF-16 at the system's edge.
#include "host/host_system.h"

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

// Files and pipes the tools read, after standard input: an input's number is
// its index here plus FirstFile; a closed one leaves its place free.
static constexpr int FirstFile = 3;
static HANDLE Files[8];
static int FileCount;

// Room for one piece of console output as UTF-16, and for paths and error
// texts on their way through the system.
static wchar_t Wide[8192];
static char ErrorText[1024];

// UTF-16 to UTF-8 into a new string.
static std::string Utf8Of(const wchar_t *text)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
	if (n <= 0)
		return std::string();
	std::string out(static_cast<size_t>(n), '\0');
	WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
	out.resize(static_cast<size_t>(n - 1));
	return out;
}

// The C runtime's wide arguments: the command line split as for main, in
// UTF-16 (msvcrt.dll has it; shell32's CommandLineToArgvW would load a large
// DLL for it).
struct StartupInfo {
	int NewMode;
};
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int expandWildcards,
                              StartupInfo *info);

// The arguments as the C runtime gives them to main are in the ANSI code
// page, which cannot name every file; they are taken again as UTF-16. They
// are kept for the whole run.
void HostArguments(int &argc, char **&argv)
{
	static std::vector<std::string> texts;
	static std::vector<char *> pointers;
	int count = 0;
	wchar_t **wide = nullptr;
	wchar_t **environment = nullptr;
	StartupInfo info = {0};
	if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0 || wide == nullptr)
		return;
	for (int k = 0; k < count; ++k)
		texts.push_back(Utf8Of(wide[k]));
	for (std::string &text : texts)
		pointers.push_back(text.data());
	pointers.push_back(nullptr);
	argc = count;
	argv = pointers.data();
}

// The handle behind a tool's number: standard input or an opened file.
static HANDLE InputHandle(int input)
{
	if (input == HostStandardInput)
		return GetStdHandle(STD_INPUT_HANDLE);
	int k = input - FirstFile;
	return k >= 0 && k < FileCount && Files[k] != nullptr ? Files[k] : INVALID_HANDLE_VALUE;
}

// Keeps a handle in the first free place of the table: its number, or -1
// when the table is full.
static int KeepInput(HANDLE handle, int &error)
{
	for (int k = 0; k < static_cast<int>(sizeof Files / sizeof Files[0]); ++k) {
		if (Files[k] == nullptr) {
			Files[k] = handle;
			FileCount = k + 1 > FileCount ? k + 1 : FileCount;
			return FirstFile + k;
		}
	}
	error = ERROR_TOO_MANY_OPEN_FILES;
	return -1;
}

// A directory cannot be opened this way (ERROR_ACCESS_DENIED), which is how
// Windows says that it is not a file to read.
int HostOpenFile(const char *path, int &error)
{
	if (MultiByteToWideChar(CP_UTF8, 0, path, -1, Wide, static_cast<int>(sizeof Wide / sizeof Wide[0])) <=
	    0) {
		error = static_cast<int>(GetLastError());
		return -1;
	}
	HANDLE file = CreateFileW(Wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE) {
		error = static_cast<int>(GetLastError());
		return -1;
	}
	int input = KeepInput(file, error);
	if (input < 0)
		CloseHandle(file);
	return input;
}

// A disk file's handle only: a pipe, a console or a device is refused.
int HostOpenRegularFile(const char *path, int &error)
{
	int input = HostOpenFile(path, error);
	if (input < 0)
		return -1;
	if (GetFileType(InputHandle(input)) != FILE_TYPE_DISK) {
		HostCloseInput(input);
		error = ERROR_BAD_FILE_TYPE;
		return -1;
	}
	return input;
}

// A pipe's handle is kept like an opened file's.
int HostTakeInput(long long native, int &error)
{
	return KeepInput(reinterpret_cast<HANDLE>(static_cast<intptr_t>(native)), error);
}

void HostCloseInput(int input)
{
	int k = input - FirstFile;
	if (k < 0 || k >= FileCount || Files[k] == nullptr)
		return;
	CloseHandle(Files[k]);
	Files[k] = nullptr;
}

// A pipe whose writer has closed it says so as ERROR_BROKEN_PIPE: that is the
// end of its data.
long HostRead(int input, unsigned char *bytes, size_t n, int &error)
{
	DWORD want = n < 0x40000000u ? static_cast<DWORD>(n) : 0x40000000u;
	for (;;) {
		DWORD got = 0;
		if (ReadFile(InputHandle(input), bytes, want, &got, nullptr))
			return static_cast<long>(got);
		DWORD failure = GetLastError();
		if (failure == ERROR_BROKEN_PIPE)
			return 0;
		if (failure != ERROR_OPERATION_ABORTED) {
			error = static_cast<int>(failure);
			return -1;
		}
	}
}

// The length of the longest start of bytes[0..n) that ends on a character's
// boundary, at most limit: a piece never cuts a UTF-8 sequence in two. A
// piece with no boundary at all is taken whole; its bytes do not convert
// anyway.
static size_t WholeCharacters(const char *bytes, size_t n, size_t limit)
{
	if (n <= limit)
		return n;
	size_t end = limit;
	while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80 && limit - end < 4)
		--end;
	return end > 0 ? end : limit;
}

// A console shows UTF-16 characters whatever its code page; the UTF-8 bytes
// are converted piece by piece in fixed room.
static bool WriteConsole(HANDLE console, const char *bytes, size_t n, int &error)
{
	const size_t room = sizeof Wide / sizeof Wide[0];
	while (n > 0) {
		size_t piece = WholeCharacters(bytes, n, room / 2);
		int wide = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), Wide,
		                               static_cast<int>(room));
		if (wide <= 0) {
			error = static_cast<int>(GetLastError());
			return false;
		}
		const wchar_t *next = Wide;
		while (wide > 0) {
			DWORD written = 0;
			if (!WriteConsoleW(console, next, static_cast<DWORD>(wide), &written, nullptr) ||
			    written == 0) {
				error = static_cast<int>(GetLastError());
				return false;
			}
			next += written;
			wide -= static_cast<int>(written);
		}
		bytes += piece;
		n -= piece;
	}
	return true;
}

// Files and pipes get the UTF-8 bytes as they are, piece by piece when the
// output takes only part; a write that takes nothing is a failure.
bool HostWriteAll(int output, const char *bytes, size_t n, int &error)
{
	HANDLE handle = GetStdHandle(output == HostStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
	DWORD mode = 0;
	if (n > 0 && GetConsoleMode(handle, &mode))
		return WriteConsole(handle, bytes, n, error);
	while (n > 0) {
		DWORD want = n < 0x40000000u ? static_cast<DWORD>(n) : 0x40000000u;
		DWORD written = 0;
		if (!WriteFile(handle, bytes, want, &written, nullptr)) {
			error = static_cast<int>(GetLastError());
			return false;
		}
		if (written == 0) {
			error = ERROR_WRITE_FAULT;
			return false;
		}
		bytes += written;
		n -= written;
	}
	return true;
}

// The system's sentence in the user's language, without its full stop and
// line end, and the number that the README's table lists: "The pipe has been
// ended (error 109)".
const char *HostErrorText(int error)
{
	DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
	                         static_cast<DWORD>(error), 0, Wide, sizeof Wide / sizeof Wide[0], nullptr);
	while (n > 0 &&
	       (Wide[n - 1] == L'\r' || Wide[n - 1] == L'\n' || Wide[n - 1] == L' ' || Wide[n - 1] == L'.'))
		--n;
	int length = n == 0 ? 0
	                    : WideCharToMultiByte(CP_UTF8, 0, Wide, static_cast<int>(n), ErrorText,
	                                          static_cast<int>(sizeof ErrorText) - 32, nullptr, nullptr);
	if (length <= 0)
		std::snprintf(ErrorText, sizeof ErrorText, "error %d", error);
	else
		std::snprintf(ErrorText + length, sizeof ErrorText - static_cast<size_t>(length),
		              " (error %d)", error);
	return ErrorText;
}
