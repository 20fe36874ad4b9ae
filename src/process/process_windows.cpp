// SPDX-License-Identifier: MIT
// Builds on Windows: CreateProcessW into a job object that ends every
// process of the build with it (but one that asks to leave it, a kept
// DOSBox's keeper), anonymous pipes, and the polite request to end: a pair
// of named events per process, whose name the process finds in its
// environment (ASMFILTER_END_REQUEST), for a program of ours that listens.
#include "process/process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <mutex>
#include <thread>

struct Process {
	HANDLE Handle;
	HANDLE Job;
	HANDLE Request; // set to ask the process to end
	HANDLE Heard;   // set by the process once it listens for Request
};

// The variable that names a process's request event; its listening event
// is the same name with "-heard".
static constexpr wchar_t RequestVariable[] = L"ASMFILTER_END_REQUEST";

// The processes started and not yet forgotten, for AskLeftoversToEnd.
static std::mutex LiveLock;
static std::vector<Process *> Live;

static HANDLE HandleOf(PipeEnd end)
{
	return reinterpret_cast<HANDLE>(static_cast<intptr_t>(end));
}

static PipeEnd EndOf(HANDLE handle)
{
	return static_cast<PipeEnd>(reinterpret_cast<intptr_t>(handle));
}

// The system's sentence for the last error, in UTF-8.
static std::string LastErrorText()
{
	DWORD code = GetLastError();
	wchar_t wide[512];
	DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
	                         wide, sizeof wide / sizeof wide[0], nullptr);
	while (n > 0 &&
	       (wide[n - 1] == L'\r' || wide[n - 1] == L'\n' || wide[n - 1] == L' ' || wide[n - 1] == L'.'))
		--n;
	char text[1024];
	int length = n == 0 ? 0
	                    : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text,
	                                          static_cast<int>(sizeof text), nullptr, nullptr);
	return std::string(text, length > 0 ? static_cast<size_t>(length) : 0) + " (error " +
	       std::to_string(code) + ")";
}

// UTF-8 to UTF-16.
static std::wstring WideOf(const std::string &text)
{
	int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
	std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
	if (n > 0)
		MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
	return wide;
}

bool MakePipe(PipeEnd &readEnd, PipeEnd &writeEnd, std::string &error)
{
	HANDLE r = nullptr, w = nullptr;
	if (!CreatePipe(&r, &w, nullptr, 0)) {
		error = LastErrorText();
		return false;
	}
	readEnd = EndOf(r);
	writeEnd = EndOf(w);
	return true;
}

// A pipe whose writers have all gone says so as ERROR_BROKEN_PIPE: its end.
long ReadPipe(PipeEnd end, char *bytes, size_t n)
{
	DWORD got = 0;
	DWORD want = n < 0x40000000u ? static_cast<DWORD>(n) : 0x40000000u;
	if (ReadFile(HandleOf(end), bytes, want, &got, nullptr))
		return static_cast<long>(got);
	return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool WritePipe(PipeEnd end, const char *bytes, size_t n)
{
	while (n > 0) {
		DWORD written = 0;
		DWORD want = n < 0x40000000u ? static_cast<DWORD>(n) : 0x40000000u;
		if (!WriteFile(HandleOf(end), bytes, want, &written, nullptr) || written == 0)
			return false;
		bytes += written;
		n -= written;
	}
	return true;
}

void ClosePipe(PipeEnd &end)
{
	if (end == NoPipe)
		return;
	CloseHandle(HandleOf(end));
	end = NoPipe;
}

PipeEnd OpenOutputFile(const std::string &path, std::string &error)
{
	HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
	                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE) {
		error = LastErrorText();
		return NoPipe;
	}
	return EndOf(file);
}

// One argument as the C runtime splits a command line again: in double
// quotes when it holds a blank or a quote or is empty, a quote escaped by a
// backslash, and the backslashes before a quote (or the closing one)
// doubled.
static void AppendArgument(std::wstring &line, const std::wstring &arg)
{
	if (!line.empty())
		line += L' ';
	if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
		line += arg;
		return;
	}
	line += L'"';
	size_t backslashes = 0;
	for (wchar_t c : arg) {
		if (c == L'\\') {
			++backslashes;
			continue;
		}
		if (c == L'"')
			line.append(2 * backslashes + 1, L'\\');
		else
			line.append(backslashes, L'\\');
		backslashes = 0;
		line += c;
	}
	line.append(2 * backslashes, L'\\');
	line += L'"';
}

// Marks a handle inherited or not, for the one CreateProcessW that hands it on.
static void Inherit(HANDLE handle, bool inherit)
{
	SetHandleInformation(handle, HANDLE_FLAG_INHERIT, inherit ? HANDLE_FLAG_INHERIT : 0);
}

// The names of a new process's request and listening events: this
// process's number and a count, so that no two processes share them.
static std::wstring RequestName()
{
	static std::atomic<unsigned long> count{0};
	return L"Local\\asmfilter-end-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
	       std::to_wstring(++count);
}

// This process's environment, with the request variable set to name (any
// value it had left out), as a block for CreateProcessW.
static std::wstring EnvironmentWith(const std::wstring &name)
{
	std::wstring block;
	std::wstring prefix = std::wstring(RequestVariable) + L"=";
	wchar_t *strings = GetEnvironmentStringsW();
	for (const wchar_t *entry = strings; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1)
		if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) != 0)
			block.append(entry).push_back(L'\0');
	if (strings != nullptr)
		FreeEnvironmentStringsW(strings);
	block.append(prefix).append(name).push_back(L'\0');
	block.push_back(L'\0');
	return block;
}

// Closes what a start made before it failed.
static void CloseAll(std::initializer_list<HANDLE> handles)
{
	for (HANDLE handle : handles)
		if (handle != nullptr)
			CloseHandle(handle);
}

// The child starts suspended, is put into a job that ends every process in
// it when the job is ended or its last handle closed (but lets one that asks
// to leave it do so), and then runs. Its standard handles are the only ones
// it inherits: builds are started one at a time, from one thread. Its
// environment names its request event.
Process *StartProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                      PipeEnd output, PipeEnd errors, std::string &error)
{
	std::wstring line;
	for (const std::string &arg : argv)
		AppendArgument(line, WideOf(arg));
	std::wstring directory = WideOf(folder);
	HANDLE in = HandleOf(input);
	bool ownInput = input == NoPipe;
	if (ownInput) {
		in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
		                 OPEN_EXISTING, 0, nullptr);
		if (in == INVALID_HANDLE_VALUE) {
			error = LastErrorText();
			return nullptr;
		}
	}
	std::wstring name = RequestName();
	std::wstring environment = EnvironmentWith(name);
	HANDLE job = CreateJobObjectW(nullptr, nullptr);
	HANDLE request = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
	HANDLE heard = CreateEventW(nullptr, TRUE, FALSE, (name + L"-heard").c_str());
	if (job == nullptr || request == nullptr || heard == nullptr) {
		error = LastErrorText();
		if (ownInput)
			CloseHandle(in);
		CloseAll({job, request, heard});
		return nullptr;
	}
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
	limits.BasicLimitInformation.LimitFlags =
	    JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
	SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = in;
	startup.hStdOutput = HandleOf(output);
	startup.hStdError = HandleOf(errors);
	Inherit(in, true);
	Inherit(startup.hStdOutput, true);
	Inherit(startup.hStdError, true);
	PROCESS_INFORMATION info = {};
	BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
	                              CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
	                              environment.data(), directory.c_str(), &startup, &info);
	if (!started)
		error = LastErrorText();
	Inherit(in, false);
	Inherit(startup.hStdOutput, false);
	Inherit(startup.hStdError, false);
	if (ownInput)
		CloseHandle(in);
	if (!started) {
		CloseAll({job, request, heard});
		return nullptr;
	}
	if (!AssignProcessToJobObject(job, info.hProcess)) {
		error = LastErrorText();
		TerminateProcess(info.hProcess, 1);
		CloseAll({info.hThread, info.hProcess, job, request, heard});
		return nullptr;
	}
	ResumeThread(info.hThread);
	CloseHandle(info.hThread);
	Process *process = new Process{info.hProcess, job, request, heard};
	std::lock_guard<std::mutex> lock(LiveLock);
	Live.push_back(process);
	return process;
}

void StopProcess(Process *process)
{
	TerminateJobObject(process->Job, 1);
}

int WaitForProcess(Process *process)
{
	WaitForSingleObject(process->Handle, INFINITE);
	DWORD code = 0;
	if (!GetExitCodeProcess(process->Handle, &code))
		return 1;
	return static_cast<int>(code);
}

// A process is asked through its request event, once it listens for it: a
// program of ours (the runner, the decoder); any other cannot be asked.
bool AskProcessToEnd(Process *process)
{
	if (WaitForSingleObject(process->Heard, 0) != WAIT_OBJECT_0)
		return false;
	SetEvent(process->Request);
	return true;
}

bool WaitForProcessFor(Process *process, long milliseconds, int &status)
{
	if (WaitForSingleObject(process->Handle, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
		return false;
	DWORD code = 0;
	status = GetExitCodeProcess(process->Handle, &code) ? static_cast<int>(code) : 1;
	return true;
}

void EndProcess(Process *process)
{
	{
		std::lock_guard<std::mutex> lock(LiveLock);
		Live.erase(std::find(Live.begin(), Live.end(), process));
	}
	TerminateJobObject(process->Job, 1);
	CloseAll({process->Handle, process->Job, process->Request, process->Heard});
	delete process;
}

// The job object ends a build whole when the server ends; a keeper that
// left it finds the server's number in the environment the builds inherit.
void WatchOverBuilds(void (*)())
{
	SetEnvironmentVariableA(ServerVariable, std::to_string(GetCurrentProcessId()).c_str());
}

// Each process not yet forgotten that listens is asked, and waited for
// (through a handle of its own, since the build's thread may forget it
// meanwhile); one that does not listen is left to the job.
void AskLeftoversToEnd(long milliseconds)
{
	std::vector<HANDLE> asked;
	{
		std::lock_guard<std::mutex> lock(LiveLock);
		for (Process *process : Live) {
			HANDLE copy = nullptr;
			if (asked.size() < MAXIMUM_WAIT_OBJECTS && AskProcessToEnd(process) &&
			    DuplicateHandle(GetCurrentProcess(), process->Handle, GetCurrentProcess(), &copy,
			                    SYNCHRONIZE, FALSE, 0))
				asked.push_back(copy);
		}
	}
	if (!asked.empty())
		WaitForMultipleObjects(static_cast<DWORD>(asked.size()), asked.data(), TRUE,
		                       static_cast<DWORD>(milliseconds));
	for (HANDLE handle : asked)
		CloseHandle(handle);
}

void EndLeftovers() {}

void EndBuildLeftovers() {}

void StopLeftovers() {}

// The process ends whole, its other threads with it, in one step; ending it
// thread by thread, as ExitProcess does, lost the status now and then under
// Wine on a busy machine (the process killed while it went).
[[noreturn]] void EndServer(int status)
{
	TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
	std::_Exit(status);
}

std::string ProgramFolder()
{
	wchar_t path[32768];
	DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
	if (n == 0 || n >= sizeof path / sizeof path[0])
		return std::string();
	while (n > 0 && path[n - 1] != L'\\' && path[n - 1] != L'/')
		--n;
	if (n > 0)
		--n;
	int length = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
	std::string folder(static_cast<size_t>(length > 0 ? length : 0), '\0');
	if (length > 0)
		WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), folder.data(), length, nullptr,
		                    nullptr);
	return folder;
}

bool IsProgramFile(const std::string &path)
{
	DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

const char *ProgramSuffix()
{
	return ".exe";
}

PipeEnd StandardErrorEnd()
{
	return EndOf(GetStdHandle(STD_ERROR_HANDLE));
}

// A process that listens is asked; any other has its job ended.
void SignalProcess(Process *process, int signal)
{
	if (!AskProcessToEnd(process))
		TerminateJobObject(process->Job, static_cast<UINT>(128 + signal));
}

// The request and listening events named in the environment, opened; the
// listening one is set, and a thread waits for the request.
void ListenForEndRequest(void (*asked)())
{
	wchar_t name[256];
	DWORD n = GetEnvironmentVariableW(RequestVariable, name, sizeof name / sizeof name[0]);
	if (n == 0 || n >= sizeof name / sizeof name[0])
		return;
	HANDLE request = OpenEventW(SYNCHRONIZE, FALSE, name);
	HANDLE heard = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name, n) + L"-heard").c_str());
	if (request == nullptr || heard == nullptr) {
		CloseAll({request, heard});
		return;
	}
	std::thread([request, asked] {
		if (WaitForSingleObject(request, INFINITE) == WAIT_OBJECT_0)
			asked();
	}).detach();
	SetEvent(heard);
	CloseHandle(heard);
}

// The job StartProcess puts the process in already ends it when its last
// handle closes, which the system does as the starter ends.
Process *StartBoundProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                           PipeEnd output, PipeEnd errors, std::string &error)
{
	return StartProcess(argv, folder, input, output, errors, error);
}

// Detached, in a process group of its own and with no window; out of the
// starter's job where the job allows it, and in it otherwise. The handed
// handles are the only ones it inherits (a handle list), inheritable just
// for the one CreateProcessW.
bool StartDetachedProcess(const std::vector<std::string> &argv, const std::string &folder,
                          const std::vector<PipeEnd> &handed, std::string &error)
{
	std::wstring line;
	for (const std::string &arg : argv)
		AppendArgument(line, WideOf(arg));
	std::wstring directory = WideOf(folder);
	std::vector<HANDLE> handles;
	for (PipeEnd end : handed)
		handles.push_back(HandleOf(end));
	SIZE_T size = 0;
	InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
	std::vector<char> list(size);
	auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
	if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
		error = LastErrorText();
		return false;
	}
	if (!handles.empty() &&
	    !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
	                               handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
		error = LastErrorText();
		DeleteProcThreadAttributeList(attributes);
		return false;
	}
	for (HANDLE handle : handles)
		Inherit(handle, true);
	STARTUPINFOEXW startup = {};
	startup.StartupInfo.cb = sizeof startup;
	startup.lpAttributeList = attributes;
	PROCESS_INFORMATION info = {};
	DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW |
	              CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
	BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
	                              flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, directory.c_str(),
	                              &startup.StartupInfo, &info);
	if (!started)
		started =
		    CreateProcessW(nullptr, line.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
		                   flags, nullptr, directory.c_str(), &startup.StartupInfo, &info);
	if (!started)
		error = LastErrorText();
	for (HANDLE handle : handles)
		Inherit(handle, false);
	DeleteProcThreadAttributeList(attributes);
	if (!started)
		return false;
	CloseHandle(info.hThread);
	CloseHandle(info.hProcess);
	return true;
}

// Suspends or resumes every thread of the process at once, through ntdll's
// calls for it (Windows has no documented one); nothing when they are
// missing.
static void SuspendProcess(HANDLE process, bool suspend)
{
	using Call = LONG(NTAPI *)(HANDLE);
	static HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
	auto call = reinterpret_cast<Call>(reinterpret_cast<void *>(
	    GetProcAddress(ntdll, suspend ? "NtSuspendProcess" : "NtResumeProcess")));
	if (call != nullptr)
		call(process);
}

void PauseProcess(Process *process)
{
	SuspendProcess(process->Handle, true);
}

void ResumeProcess(Process *process)
{
	SuspendProcess(process->Handle, false);
}

// The process's own handle is signalled once it has ended.
PipeEnd ProcessEndWatch(Process *process)
{
	return EndOf(process->Handle);
}
