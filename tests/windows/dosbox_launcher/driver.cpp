// SPDX-License-Identifier: MIT
// The Windows program that the launcher's test starts DOSBox with, as the
// runner would: with no console, in a job object that ends its processes
// when it is closed.
//
//   launcher_driver run FOLDER COMMAND_LINE
//   launcher_driver terminate-process|terminate-job|close-job FOLDER READY COMMAND_LINE
//
// FOLDER goes first on PATH, so that "dosbox" in COMMAND_LINE is the
// launcher there. "run" waits for the launcher and ends with its status.
// The others wait until the file READY exists (the DOS side wrote it), end
// the launcher the given way, wait until it has ended and end with 0.
// Failures are said on standard error and end with 99.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] static void Fail(const char *what)
{
	std::fprintf(stderr, "launcher_driver: %s (error %lu)\n", what, GetLastError());
	std::exit(99);
}

// Waits until the file exists, checking every 50 ms; a minute and a half at
// most, against hanging.
static void AwaitFile(const wchar_t *file)
{
	for (int k = 0; GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES; ++k) {
		if (k == 1800)
			Fail("the DOS side did not write its file within a minute and a half");
		Sleep(50);
	}
}

int main()
{
	int argc = 0;
	wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	if (argv == nullptr || argc < 4)
		Fail("say run|terminate-process|terminate-job|close-job FOLDER [READY] COMMAND_LINE");
	std::wstring mode = argv[1];
	bool run = mode == L"run";
	if (!run && argc < 5)
		Fail("say the READY file");

	wchar_t path[32768];
	DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
	std::wstring search = std::wstring(argv[2]) + L";" + std::wstring(path, n < 32768 ? n : 0);
	SetEnvironmentVariableW(L"PATH", search.c_str());

	HANDLE job = CreateJobObjectW(nullptr, nullptr);
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
	limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
	if (job == nullptr ||
	    !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
		Fail("cannot make the job object");
	std::wstring command = argv[run ? 3 : 4];
	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	PROCESS_INFORMATION started = {};
	if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
	                    CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started))
		Fail("cannot start the launcher");
	if (!AssignProcessToJobObject(job, started.hProcess))
		Fail("cannot put the launcher into the job");
	ResumeThread(started.hThread);

	if (!run) {
		AwaitFile(argv[3]);
		if (mode == L"terminate-process")
			TerminateProcess(started.hProcess, 1);
		else if (mode == L"terminate-job")
			TerminateJobObject(job, 1);
		else if (mode == L"close-job")
			CloseHandle(job);
		else
			Fail("unknown way of ending the launcher");
	}
	if (WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0)
		Fail("cannot wait for the launcher");
	DWORD status = 0;
	GetExitCodeProcess(started.hProcess, &status);
	return run ? static_cast<int>(status) : 0;
}
