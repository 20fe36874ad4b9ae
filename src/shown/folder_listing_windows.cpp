// SPDX-License-Identifier: MIT
// Folder listings on Windows: FindFirstFileExW and FindNextFileW, the names
// written on as UTF-8 in fixed room. Windows ignores the case of a name, but
// a name is still looked up, so that a file is shown in its own spelling
// however the stream spells it: one file, one path.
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

bool HostNamesIgnoreCase()
{
	return true;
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

static wchar_t WideGiven[32768];
static wchar_t Full[32768];
static constexpr DWORD WideRoom = sizeof Full / sizeof Full[0];

// The folder at Full as the system spells it: each part in its own case,
// links followed, without the prefix the system puts before it ("\\?\" for
// a drive, "\\?\UNC" for a share). Full is left as it is where the folder
// cannot be opened so.
static void SpellAsTheSystem()
{
	HANDLE folder = CreateFileW(Full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (folder == INVALID_HANDLE_VALUE)
		return;
	DWORD n =
	    GetFinalPathNameByHandleW(folder, WideGiven, WideRoom, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
	CloseHandle(folder);
	if (n == 0 || n >= WideRoom)
		return;
	const wchar_t *spelt = WideGiven;
	if (wcsncmp(spelt, L"\\\\?\\UNC\\", 8) == 0) {
		spelt += 6;
		WideGiven[6] = L'\\';
	} else if (wcsncmp(spelt, L"\\\\?\\", 4) == 0) {
		spelt += 4;
	}
	wcscpy(Full, spelt);
}

// The folder at Full, checked and written as UTF-8.
static bool FolderAtFull(char *path, size_t size, int &error)
{
	DWORD attributes = GetFileAttributesW(Full);
	if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
		error = attributes == INVALID_FILE_ATTRIBUTES ? static_cast<int>(GetLastError())
		                                              : ERROR_DIRECTORY;
		return false;
	}
	SpellAsTheSystem();
	return WideToUtf8(Full, path, size, error);
}

bool HostCurrentFolder(char *path, size_t size, int &error)
{
	DWORD n = GetCurrentDirectoryW(WideRoom, Full);
	if (n == 0 || n >= WideRoom) {
		error = n == 0 ? static_cast<int>(GetLastError()) : ERROR_FILENAME_EXCED_RANGE;
		return false;
	}
	return FolderAtFull(path, size, error);
}

// GetFullPathNameW, which takes "." and ".." out, then the folder's own
// spelling.
bool HostFolderPath(const char *given, char *path, size_t size, int &error)
{
	if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, given, -1, WideGiven, WideRoom) <= 0) {
		error = ERROR_INVALID_NAME;
		return false;
	}
	DWORD n = GetFullPathNameW(WideGiven, WideRoom, Full, nullptr);
	if (n == 0 || n >= WideRoom) {
		error = n == 0 ? static_cast<int>(GetLastError()) : ERROR_FILENAME_EXCED_RANGE;
		return false;
	}
	return FolderAtFull(path, size, error);
}
