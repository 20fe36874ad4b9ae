// SPDX-License-Identifier: MIT
// dosbox.exe, for tests under Wine only: it stands in for DOSBox for
// Windows and has Linux's DOSBox do the work. A Windows program starts it as
// it would start DOSBox (found on PATH, or by its full path), with DOSBox's
// command line; it runs Linux's DOSBox headless with that command line, its
// Windows paths made Unix ones, in the launcher's working folder, waits for
// it and ends with its exit status. When the launcher ends first (ended by
// another program, its job closed, its Wine process killed), DOSBox is killed
// at once.
//
// Wine starts a Linux program from CreateProcess but gives no handle to wait
// on and no way to end it, so run_dosbox.sh (beside this program) does the
// Linux half, and the two meet through FIFOs in a folder of the run's own
// under Wine's temporary folder: see run_dosbox.sh. Paths are translated
// where DOSBox takes a host path: the values of -conf and -lang, a program or
// folder named alone, and the host folders and images of MOUNT and IMGMOUNT
// commands, given with -c or in a configuration file's [autoexec] (each
// configuration file is passed on as a translated copy). With -noconsole
// DOSBox's standard output and error go to stdout.txt and stderr.txt in the
// working folder, as DOSBox 0.74-3 for Windows has them.
//
// A failure of the launcher's own is said in one line on standard error and
// ends it with status 125.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const int own_failure = 125;
static std::wstring run_folder;

// Says what failed, removes the run's folder if nothing else will, and ends
// with the launcher's own failure status.
[[noreturn]] static void Fail(const std::string &what, bool remove_folder = true)
{
	std::fprintf(stderr, "dosbox (test launcher): %s (error %lu)\n", what.c_str(), GetLastError());
	if (remove_folder && !run_folder.empty()) {
		WIN32_FIND_DATAW found;
		HANDLE search = FindFirstFileW((run_folder + L"\\*").c_str(), &found);
		if (search != INVALID_HANDLE_VALUE) {
			do
				DeleteFileW((run_folder + L"\\" + found.cFileName).c_str());
			while (FindNextFileW(search, &found));
			FindClose(search);
		}
		RemoveDirectoryW(run_folder.c_str());
	}
	std::exit(own_failure);
}

// UTF-16 to UTF-8.
static std::string Utf8Of(const std::wstring &wide)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
	                            nullptr, nullptr);
	std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
	if (n > 0)
		WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
		                    nullptr, nullptr);
	return text;
}

// Text in the given code page to UTF-16.
static std::wstring WideOf(const std::string &text, UINT code_page)
{
	int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
	std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
	if (n > 0)
		MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
	return wide;
}

// The Unix path (UTF-8) of a Windows path, relative ones taken from the
// working folder, by Wine's own mapping of drives.
static std::string UnixPath(const std::wstring &path)
{
	using Translate = char *(CDECL *)(const wchar_t *);
	static Translate translate = reinterpret_cast<Translate>(reinterpret_cast<void *>(
	    GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
	if (translate == nullptr)
		Fail("this launcher runs under Wine only");
	wchar_t full[MAX_PATH * 4];
	DWORD n = GetFullPathNameW(path.c_str(), sizeof full / sizeof full[0], full, nullptr);
	if (n == 0 || n >= sizeof full / sizeof full[0])
		Fail("cannot make a full path of " + Utf8Of(path));
	char *unix_name = translate(full);
	if (unix_name == nullptr)
		Fail("Wine has no Unix path for " + Utf8Of(full));
	std::string result(unix_name);
	HeapFree(GetProcessHeap(), 0, unix_name);
	return result;
}

// Whether a word of DOSBox's is a Windows path: it begins with a drive
// ("C:\", "c:/") or holds a backslash.
static bool IsWindowsPath(const std::wstring &word)
{
	bool drive =
	    word.size() >= 3 && iswalpha(word[0]) && word[1] == L':' && (word[2] == L'\\' || word[2] == L'/');
	return drive || word.find(L'\\') != std::wstring::npos;
}

// A DOS command line of DOSBox's shell with its host paths made Unix ones:
// in MOUNT and IMGMOUNT commands each word that is a Windows path (the
// drive letter and the options are not), given back quoted. Other commands
// are left as they are: their paths are DOS ones.
static std::string TranslateCommand(const std::string &command, UINT code_page)
{
	std::wstring line = WideOf(command, code_page);
	size_t start = line.find_first_not_of(L" \t@");
	if (start == std::wstring::npos)
		return command;
	size_t end = line.find_first_of(L" \t", start);
	std::wstring name = line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
	if (_wcsicmp(name.c_str(), L"mount") != 0 && _wcsicmp(name.c_str(), L"imgmount") != 0)
		return command;
	std::string result = Utf8Of(line.substr(0, end));
	size_t at = end;
	while (at != std::wstring::npos && at < line.size()) {
		size_t begin = line.find_first_not_of(L" \t", at);
		if (begin == std::wstring::npos)
			break;
		std::wstring word;
		bool quoted = line[begin] == L'"';
		if (quoted) {
			size_t close = line.find(L'"', begin + 1);
			word = line.substr(begin + 1, close == std::wstring::npos ? std::wstring::npos
			                                                          : close - begin - 1);
			at = close == std::wstring::npos ? std::wstring::npos : close + 1;
		} else {
			at = line.find_first_of(L" \t", begin);
			word = line.substr(begin, at == std::wstring::npos ? std::wstring::npos : at - begin);
		}
		bool quote = quoted || IsWindowsPath(word);
		result += quote ? " \"" : " ";
		result += IsWindowsPath(word) ? UnixPath(word) : Utf8Of(word);
		if (quote)
			result += '"';
	}
	return result;
}

// A copy of a configuration file in the run's folder with the host paths of
// its [autoexec] commands made Unix ones and LF line ends; its Unix path.
// A file that cannot be read is left to DOSBox to report.
static std::string TranslateConf(const std::wstring &path, int number)
{
	FILE *in = _wfopen(path.c_str(), L"rb");
	if (in == nullptr)
		return UnixPath(path);
	std::wstring copy = run_folder + L"\\conf" + std::to_wstring(number) + L".conf";
	FILE *out = _wfopen(copy.c_str(), L"wb");
	if (out == nullptr)
		Fail("cannot write " + Utf8Of(copy));
	bool autoexec = false;
	std::string line;
	int c = 0;
	while (c != EOF) {
		c = std::fgetc(in);
		if (c != EOF && c != '\n') {
			line += static_cast<char>(c);
			continue;
		}
		if (c == EOF && line.empty())
			break;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		size_t first = line.find_first_not_of(" \t");
		if (first != std::string::npos && line[first] == '[')
			autoexec = _strnicmp(line.c_str() + first, "[autoexec]", 10) == 0;
		else if (autoexec)
			line = TranslateCommand(line, CP_ACP);
		std::fputs((line + "\n").c_str(), out);
		line.clear();
	}
	std::fclose(in);
	if (std::fclose(out) != 0)
		Fail("cannot write " + Utf8Of(copy));
	return UnixPath(copy);
}

// DOSBox's arguments for Linux: paths made Unix ones, all in UTF-8; notes
// whether -noconsole is among them.
static std::vector<std::string> TranslateArguments(int argc, wchar_t **argv, bool &no_console)
{
	no_console = false;
	std::vector<std::string> result;
	int confs = 0;
	for (int k = 1; k < argc; ++k) {
		std::wstring word = argv[k];
		result.push_back(Utf8Of(word));
		bool has_value = k + 1 < argc;
		if (has_value && _wcsicmp(argv[k], L"-conf") == 0)
			result.push_back(TranslateConf(argv[++k], ++confs));
		else if (has_value && _wcsicmp(argv[k], L"-lang") == 0)
			result.push_back(UnixPath(argv[++k]));
		else if (has_value && _wcsicmp(argv[k], L"-c") == 0)
			result.push_back(TranslateCommand(Utf8Of(argv[++k]), CP_UTF8));
		else if (has_value &&
		         (_wcsicmp(argv[k], L"-machine") == 0 || _wcsicmp(argv[k], L"-scaler") == 0 ||
		          _wcsicmp(argv[k], L"-forcescaler") == 0 || _wcsicmp(argv[k], L"-editconf") == 0))
			result.push_back(Utf8Of(argv[++k]));
		else if (_wcsicmp(argv[k], L"-noconsole") == 0)
			no_console = true;
		else if (word[0] != L'-' && IsWindowsPath(word))
			result.back() = UnixPath(word);
	}
	return result;
}

// Waits until the helper has made its FIFOs (the file "ready" says so),
// woken by changes in the run's folder; a helper that never comes is given
// up after a minute.
static void AwaitHelper()
{
	std::wstring ready = run_folder + L"\\ready";
	HANDLE change = FindFirstChangeNotificationW(run_folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
	ULONGLONG until = GetTickCount64() + 60000;
	while (GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES) {
		ULONGLONG now = GetTickCount64();
		if (now >= until)
			Fail("run_dosbox.sh did not start within a minute");
		if (change == INVALID_HANDLE_VALUE)
			Sleep(10);
		else if (WaitForSingleObject(change, 1000) == WAIT_OBJECT_0)
			FindNextChangeNotification(change);
	}
	if (change != INVALID_HANDLE_VALUE)
		FindCloseChangeNotification(change);
}

int main()
{
	int argc = 0;
	wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	if (argv == nullptr)
		Fail("cannot read the command line");

	wchar_t self[MAX_PATH * 4];
	DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
	std::wstring helper(self, n);
	helper = helper.substr(0, helper.find_last_of(L'\\') + 1) + L"run_dosbox.sh";
	if (GetFileAttributesW(helper.c_str()) == INVALID_FILE_ATTRIBUTES)
		Fail("no run_dosbox.sh beside the launcher: " + Utf8Of(helper));

	wchar_t temp[MAX_PATH + 1];
	if (GetTempPathW(MAX_PATH + 1, temp) == 0)
		Fail("no temporary folder");
	std::wstring folder = std::wstring(temp) + L"dosbox-launcher-" +
	                      std::to_wstring(GetCurrentProcessId()) + L"-" +
	                      std::to_wstring(GetTickCount64());
	if (!CreateDirectoryW(folder.c_str(), nullptr))
		Fail("cannot make the folder " + Utf8Of(folder));
	run_folder = folder;

	std::string arguments;
	bool no_console = false;
	for (const std::string &argument : TranslateArguments(argc, argv, no_console))
		arguments += argument + '\0';
	FILE *out = _wfopen((run_folder + L"\\args").c_str(), L"wb");
	if (out == nullptr || std::fwrite(arguments.data(), 1, arguments.size(), out) != arguments.size() ||
	    std::fclose(out) != 0)
		Fail("cannot write DOSBox's arguments");

	// Wine runs the helper with this working folder and these standard
	// input and output (its standard error is the Wine process's own).
	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION started = {};
	std::wstring command = L"\"" + helper + L"\" \"" + WideOf(UnixPath(run_folder), CP_UTF8) + L"\"";
	if (no_console)
		command += L" noconsole";
	if (!CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
	                    &startup, &started))
		Fail("cannot start " + Utf8Of(helper));
	if (started.hProcess != nullptr)
		CloseHandle(started.hProcess);
	if (started.hThread != nullptr)
		CloseHandle(started.hThread);
	AwaitHelper();
	// From here the helper removes the folder.

	HANDLE alive = CreateFileW((run_folder + L"\\alive").c_str(), GENERIC_WRITE,
	                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	DWORD written = 0;
	if (alive == INVALID_HANDLE_VALUE || !WriteFile(alive, "!", 1, &written, nullptr) || written != 1)
		Fail("cannot reach run_dosbox.sh through its FIFO", false);
	HANDLE done = CreateFileW((run_folder + L"\\done").c_str(), GENERIC_READ,
	                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	if (done == INVALID_HANDLE_VALUE)
		Fail("cannot open run_dosbox.sh's status FIFO", false);
	std::string status;
	char buffer[64];
	DWORD got = 0;
	while (ReadFile(done, buffer, sizeof buffer, &got, nullptr) && got > 0 && status.size() < 64)
		status.append(buffer, got);
	CloseHandle(done);
	CloseHandle(alive);
	char *end = nullptr;
	long value = std::strtol(status.c_str(), &end, 10);
	if (status.empty() || end == status.c_str() || value < 0 || value > 255)
		Fail("run_dosbox.sh ended without DOSBox's status", false);
	return static_cast<int>(value);
}
