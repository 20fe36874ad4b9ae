// SPDX-License-Identifier: MIT
// The runner on Windows: Ctrl-C, Ctrl-Break and a closed console noted by a
// handler, and so is the request to end of the program that started it; DOSBox on PATH or in its usual
// install folders; standard output written with WriteFile; the folder under the system's temporary folder,
// held open by the run so that a later run knows it is not abandoned.
#include "dosbox/runner_system.h"

#include "dosbox/host_paths.h"
#include "process/process.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>

static std::atomic<int> Status{0};
static HANDLE Cleaned; // set once the folder is gone

// Notes the first event; for a closed console or a shutdown, which end the
// process when the handler returns, it waits (a few seconds at most) until
// the runner has stopped DOSBox and removed its folder.
static BOOL WINAPI Note(DWORD event)
{
	int status = event == CTRL_BREAK_EVENT ? 131 : event == CTRL_C_EVENT ? 130 : 129;
	int none = 0;
	Status.compare_exchange_strong(none, status);
	if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
		WaitForSingleObject(Cleaned, 8000);
	return TRUE;
}

// The program that started the runner asks it to end (a language server
// ending its build, the decoder passing an interrupt on): noted as Ctrl-C.
static void NoteRequest()
{
	int none = 0;
	Status.compare_exchange_strong(none, 130);
}

void WatchInterrupts()
{
	Cleaned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
	SetConsoleCtrlHandler(Note, TRUE);
	ListenForEndRequest(NoteRequest);
}

int Interrupted()
{
	return Status;
}

[[noreturn]] void EndAsInterrupted(int status)
{
	SetEvent(Cleaned);
	ExitProcess(static_cast<UINT>(status));
}

// True when path names a file.
static bool IsFile(const std::filesystem::path &path)
{
	std::error_code failure;
	return std::filesystem::is_regular_file(path, failure);
}

// The folders DOSBox's installers use, under Program Files (both) and the
// user's local programs: DOSBox 0.74-3, DOSBox Staging and DOSBox-X.
static std::vector<std::filesystem::path> InstallFolders()
{
	std::vector<std::filesystem::path> folders;
	const wchar_t *roots[] = {L"ProgramFiles", L"ProgramFiles(x86)", L"LOCALAPPDATA"};
	const wchar_t *names[] = {
	    L"DOSBox-0.74-3",     L"DOSBox-0.74", L"DOSBox Staging", L"DOSBox-X", L"Programs\\DOSBox Staging",
	    L"Programs\\DOSBox-X"};
	for (const wchar_t *root : roots) {
		wchar_t value[32768];
		DWORD n = GetEnvironmentVariableW(root, value, sizeof value / sizeof value[0]);
		if (n == 0 || n >= sizeof value / sizeof value[0])
			continue;
		for (const wchar_t *name : names)
			folders.push_back(std::filesystem::path(value) / name);
	}
	return folders;
}

std::string FindDosBox(const std::string &command, bool isDefault)
{
	std::filesystem::path given = PathOf(command);
	bool hasExtension = given.has_extension();
	auto withExe = [hasExtension](std::filesystem::path path) {
		if (!hasExtension)
			path += L".exe";
		return path;
	};
	if (command.find_first_of("\\/:") != std::string::npos)
		return IsFile(withExe(given)) ? TextOf(withExe(given)) : std::string();
	wchar_t path[32768];
	DWORD n = GetEnvironmentVariableW(L"PATH", path, sizeof path / sizeof path[0]);
	std::wstring folders =
	    n > 0 && n < sizeof path / sizeof path[0] ? std::wstring(path, n) : std::wstring();
	size_t start = 0;
	while (start <= folders.size()) {
		size_t end = folders.find(L';', start);
		std::wstring folder =
		    folders.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
		if (!folder.empty()) {
			std::filesystem::path candidate = withExe(std::filesystem::path(folder) / given);
			if (IsFile(candidate))
				return TextOf(candidate);
		}
		if (end == std::wstring::npos)
			break;
		start = end + 1;
	}
	if (!isDefault)
		return {};
	for (const std::filesystem::path &folder : InstallFolders())
		for (const wchar_t *name : {L"dosbox.exe", L"dosbox-x.exe"}) {
			std::filesystem::path candidate = folder / name;
			if (IsFile(candidate))
				return TextOf(candidate);
		}
	return {};
}

const char *DosBoxHint()
{
	return "install DOSBox, or put its folder on PATH";
}

void SetDosBoxEnvironment()
{
	SetEnvironmentVariableW(L"SDL_VIDEODRIVER", L"dummy");
	SetEnvironmentVariableW(L"SDL_AUDIODRIVER", L"dummy");
}

// DOSBox for Windows writes its console output to stdout.txt and
// stderr.txt in its current folder, the run's folder, with -noconsole.
std::vector<std::string> DosBoxPlatformArguments()
{
	return {"-noconsole"};
}

OutputResult WriteOutput(const char *bytes, size_t n, std::string &error)
{
	HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
	while (n > 0) {
		DWORD written = 0;
		DWORD want = n < 0x40000000u ? static_cast<DWORD>(n) : 0x40000000u;
		if (!WriteFile(output, bytes, want, &written, nullptr) || written == 0) {
			DWORD code = GetLastError();
			if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA)
				return OutputResult::ReaderGone;
			error = "error " + std::to_string(code);
			return OutputResult::Failed;
		}
		bytes += written;
		n -= written;
	}
	return OutputResult::Written;
}

// The file a run holds open, without sharing its deletion, while it runs.
static constexpr wchar_t HeldName[] = L"HELD";
static HANDLE Held = INVALID_HANDLE_VALUE;

std::string MakeWorkFolder(std::string &error)
{
	std::error_code failure;
	std::filesystem::path temp = std::filesystem::temp_directory_path(failure);
	if (failure) {
		error = "cannot find the temporary folder: " + failure.message();
		return {};
	}
	std::random_device seed;
	std::mt19937 random(seed() ^ GetCurrentProcessId());
	for (int attempt = 0; attempt < 100; ++attempt) {
		wchar_t name[64];
		swprintf(name, sizeof name / sizeof name[0], L"asmfilter-dosbox.%08x",
		         static_cast<unsigned>(random()));
		std::filesystem::path folder = temp / name;
		if (!CreateDirectoryW(folder.c_str(), nullptr))
			continue;
		Held = CreateFileW((folder / HeldName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
		                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
		return TextOf(folder);
	}
	error = "cannot make a temporary folder in " + TextOf(temp);
	return {};
}

void RemoveWorkFolder(const std::string &folder)
{
	if (Held != INVALID_HANDLE_VALUE)
		CloseHandle(Held);
	Held = INVALID_HANDLE_VALUE;
	std::error_code failure;
	std::filesystem::remove_all(PathOf(folder), failure);
}

// A run ended from outside (a job ended, the process terminated) cannot
// remove its folder; the next run does. A folder whose HELD file cannot be
// deleted belongs to a run that still runs; one without it is being made.
void RemoveAbandonedFolders()
{
	std::error_code failure;
	std::filesystem::path temp = std::filesystem::temp_directory_path(failure);
	if (failure)
		return;
	for (const auto &entry : std::filesystem::directory_iterator(temp, failure)) {
		std::wstring name = entry.path().filename().wstring();
		if (name.rfind(L"asmfilter-dosbox.", 0) != 0)
			continue;
		std::filesystem::path held = entry.path() / HeldName;
		if (!IsFile(held) || !DeleteFileW(held.c_str()))
			continue;
		std::error_code ignored;
		std::filesystem::remove_all(entry.path(), ignored);
	}
}
