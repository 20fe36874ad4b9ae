// Folder listings on Windows: FindFirstFileExW and FindNextFileW, the names
// written on as UTF-8 in fixed room. Windows ignores the case of a name, so
// the lookup opens a name as the stream writes it and lists no folder; the
// listing is there for completeness of the seam.
#include "shown/folder_listing.h"

#include <windows.h>

static wchar_t Pattern[MAX_PATH + 4];
static char Name[4 * MAX_PATH];

// True for "." and "..", which every folder holds and a lookup never needs.
static bool IsDotName(const wchar_t *name)
{
	return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

bool ListFolder(const char *path, void (*each)(std::string_view name, void *context), void *context)
{
	int room = static_cast<int>(sizeof Pattern / sizeof Pattern[0]) - 3;
	int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, Pattern, room);
	if (n <= 0)
		return false;
	Pattern[n - 1] = L'\\';
	Pattern[n] = L'*';
	Pattern[n + 1] = 0;
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileExW(Pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
	if (search == INVALID_HANDLE_VALUE)
		return false;
	do {
		if (IsDotName(found.cFileName))
			continue;
		int length =
		    WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, Name, sizeof Name, nullptr, nullptr);
		if (length > 1)
			each(std::string_view(Name, static_cast<size_t>(length - 1)), context);
	} while (FindNextFileW(search, &found));
	bool complete = GetLastError() == ERROR_NO_MORE_FILES;
	FindClose(search);
	return complete;
}

bool HostNamesKeepCase()
{
	return false;
}

char HostFolderSeparator()
{
	return '\\';
}

// A wide path written as UTF-8 into path[0..size) with its 0; false when it
// does not fit.
static bool WideToUtf8(const wchar_t *wide, char *path, size_t size, int &error)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, static_cast<int>(size), nullptr, nullptr);
	if (n > 0)
		return true;
	error = ERROR_FILENAME_EXCED_RANGE;
	return false;
}

bool HostCurrentFolder(char *path, size_t size, int &error)
{
	static wchar_t wide[32768];
	DWORD n = GetCurrentDirectoryW(sizeof wide / sizeof wide[0], wide);
	if (n == 0 || n >= sizeof wide / sizeof wide[0]) {
		error = n == 0 ? static_cast<int>(GetLastError()) : ERROR_FILENAME_EXCED_RANGE;
		return false;
	}
	return WideToUtf8(wide, path, size, error);
}

// GetFullPathNameW, which takes "." and ".." out, then a check that the path
// is a folder.
bool HostFolderPath(const char *given, char *path, size_t size, int &error)
{
	static wchar_t wideGiven[32768];
	static wchar_t full[32768];
	const int room = static_cast<int>(sizeof wideGiven / sizeof wideGiven[0]);
	if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, given, -1, wideGiven, room) <= 0) {
		error = ERROR_INVALID_NAME;
		return false;
	}
	DWORD n = GetFullPathNameW(wideGiven, static_cast<DWORD>(room), full, nullptr);
	if (n == 0 || n >= static_cast<DWORD>(room)) {
		error = n == 0 ? static_cast<int>(GetLastError()) : ERROR_FILENAME_EXCED_RANGE;
		return false;
	}
	DWORD attributes = GetFileAttributesW(full);
	if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
		error = attributes == INVALID_FILE_ATTRIBUTES ? static_cast<int>(GetLastError())
		                                              : ERROR_DIRECTORY;
		return false;
	}
	return WideToUtf8(full, path, size, error);
}
