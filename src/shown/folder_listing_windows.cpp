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
