// SPDX-License-Identifier: MIT
// A DOSBox kept warm on Windows. The private folder is
// %LOCALAPPDATA%\asmfilter, made with a DACL that admits the user alone, and
// checked to be a folder (not a link) that the user owns and no one else may
// open; each kept DOSBox has a folder there named by its key, holding
// DOSBox's own output, the keeper's number and "drive", DOSBox's drive of
// the runner's own. The runner and the keeper speak through the named pipe
// \\.\pipe\asmfilter-SID-KEY (SID the user's), in messages: its DACL admits
// the user alone, remote clients are refused, and its first instance, made
// with FILE_FLAG_FIRST_PIPE_INSTANCE by the runner that starts the keeper and
// handed on to it, is the lock that lets one keeper at most run per key. The
// keeper is this program, started with --keeper detached, in no console and
// out of the build's job where that job allows; its DOSBox runs in a job of
// the keeper's that ends it when the keeper ends, and is kept suspended
// (NtSuspendProcess) while no build runs, once it has halted in WAIT.COM for
// a while after a build (see SettleMilliseconds). A keeper started by a language
// server's build (whose job lets it leave) ends with the server, whose
// process number the build's environment holds (ServerVariable).
//
// The messages are those of the POSIX keeper (warm_posix.cpp): the runner
// asks "build IDLE" or "stop"; the keeper answers "go N", "busy" or "cold",
// and "ended STATUS" when DOSBox ends during the build; the runner says
// "done" when the program has ended. Anything else, or a runner gone, ends
// DOSBox and the keeper.
#include "dosbox/warm.h"

#include "dosbox/host_paths.h"
#include "dosbox/runner_system.h"
#include "process/process.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using Clock = std::chrono::steady_clock;

// The longest message either side sends.
static constexpr DWORD MessageSize = 128;

// ---- Both sides.

// UTF-16 of UTF-8 text.
static std::wstring WideOf(const std::string &text)
{
	return PathOf(text).wstring();
}

// The current user's SID, as a string (S-1-5-...); empty when unknown.
static std::string UserSid()
{
	HANDLE token = nullptr;
	if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
		return {};
	unsigned char buffer[256];
	DWORD n = 0;
	std::string sid;
	if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &n)) {
		char *text = nullptr;
		if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text)) {
			sid = text;
			LocalFree(text);
		}
	}
	CloseHandle(token);
	return sid;
}

// A security descriptor that admits the user alone (rights: the SDDL right
// for the object, after its flags: "OICI;FA"); freed with LocalFree.
static PSECURITY_DESCRIPTOR UserOnly(const std::string &sid, const char *rights)
{
	std::string sddl = "O:" + sid + "D:P(A;" + rights + ";;;" + sid + ")";
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
	                                                          nullptr))
		return nullptr;
	return descriptor;
}

// True when the object's owner is the user and its DACL allows no one else
// anything but the system itself (LocalSystem, which reaches every object
// anyway, and which Wine puts in every file's DACL).
static bool UsersAlone(PSID owner, PACL dacl, const std::string &sid)
{
	PSID user = nullptr, system = nullptr;
	if (owner == nullptr || dacl == nullptr || !ConvertStringSidToSidA(sid.c_str(), &user))
		return false;
	if (!ConvertStringSidToSidA("S-1-5-18", &system)) {
		LocalFree(user);
		return false;
	}
	bool alone = EqualSid(owner, user);
	for (DWORD k = 0; alone && k < dacl->AceCount; ++k) {
		void *entry = nullptr;
		if (!GetAce(dacl, k, &entry)) {
			alone = false;
			break;
		}
		auto *header = static_cast<ACE_HEADER *>(entry);
		if (header->AceType == ACCESS_DENIED_ACE_TYPE)
			continue;
		PSID allowed = &static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart;
		if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
		    !(EqualSid(allowed, user) || EqualSid(allowed, system)))
			alone = false;
	}
	LocalFree(user);
	LocalFree(system);
	return alone;
}

// The private folder, made when missing with a DACL for the user alone;
// refused unless it is a folder (not a link) the user owns that no one else
// may open.
static bool PrivateFolder(std::string &folder, std::string &sid, std::string &error)
{
	sid = UserSid();
	wchar_t local[32768];
	DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, sizeof local / sizeof local[0]);
	if (sid.empty() || n == 0 || n >= sizeof local / sizeof local[0]) {
		error = "%LOCALAPPDATA% or the user's SID is unknown: no DOSBox is kept";
		return false;
	}
	std::filesystem::path path = std::filesystem::path(std::wstring(local, n)) / L"asmfilter";
	folder = TextOf(path);
	PSECURITY_DESCRIPTOR wanted = UserOnly(sid, "OICI;FA");
	SECURITY_ATTRIBUTES attributes{sizeof attributes, wanted, FALSE};
	BOOL made = CreateDirectoryW(path.c_str(), wanted != nullptr ? &attributes : nullptr);
	DWORD code = GetLastError();
	LocalFree(wanted);
	if (!made && code != ERROR_ALREADY_EXISTS) {
		error = "cannot make " + folder + ": error " + std::to_string(code);
		return false;
	}
	DWORD kind = GetFileAttributesW(path.c_str());
	PSID owner = nullptr;
	PACL dacl = nullptr;
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	bool alone = kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
	             (kind & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
	             GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
	                                   OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
	                                   nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS &&
	             UsersAlone(owner, dacl, sid);
	if (descriptor != nullptr)
		LocalFree(descriptor);
	if (!alone) {
		error = folder + " is not a folder of this user's alone: no DOSBox is kept";
		return false;
	}
	return true;
}

// The pipe of the keeper of key.
static std::wstring PipeName(const std::string &sid, const std::string &key)
{
	return WideOf("\\\\.\\pipe\\asmfilter-" + sid + "-" + key);
}

// Makes an instance of the keeper's pipe, the first one when first (it fails
// when one is there); INVALID_HANDLE_VALUE when it cannot.
static HANDLE MakePipe(const std::wstring &name, const std::string &sid, bool first, bool inherited)
{
	PSECURITY_DESCRIPTOR descriptor = UserOnly(sid, ";GA");
	if (descriptor == nullptr)
		return INVALID_HANDLE_VALUE;
	SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, inherited ? TRUE : FALSE};
	HANDLE pipe = CreateNamedPipeW(
	    name.c_str(),
	    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
	    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
	    PIPE_UNLIMITED_INSTANCES, MessageSize, MessageSize, 0, &attributes);
	LocalFree(descriptor);
	return pipe;
}

// ---- The keeper: its pipe handles are overlapped.

// How often a waiting keeper looks whether the project folder is still
// there: one whose folder was removed (a test's, say) ends.
static constexpr DWORD RootLookMilliseconds = 5000;

// How often a keeper whose DOSBox runs after a build looks whether it has
// settled in WAIT.COM.
static constexpr DWORD SettleLookMilliseconds = 10;

namespace
{
// An overlapped operation on a pipe: its event and its record.
struct Pending {
	HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
	OVERLAPPED Record{};
	char Bytes[MessageSize];
	bool Busy = false;
	// Readies the record for another operation.
	OVERLAPPED *Fresh()
	{
		ResetEvent(Event);
		Record = OVERLAPPED{};
		Record.hEvent = Event;
		return &Record;
	}
};

struct Keeper {
	std::string Folder, Drive, Sid;
	std::wstring Name;
	HANDLE Listener = INVALID_HANDLE_VALUE; // the instance that waits for a runner
	Pending Connect;
	HANDLE Client = INVALID_HANDLE_VALUE;
	Pending Watch; // a read on the client's pipe, pending while DOSBox runs a build
	Process *DosBox = nullptr;
	HANDLE Server = nullptr; // the language server it ends with, if any
	long IdleLimit = 600;
	unsigned long Number = 0;
	std::string State; // WAIT.COM's first report of memory and vectors
	Settling Settle;   // whether DOSBox is stopped, and when to stop it
};
} // namespace

// Ends DOSBox and the keeper: the pipe first, so that no runner comes.
[[noreturn]] static void EndKeeper(Keeper &keeper)
{
	if (keeper.Listener != INVALID_HANDLE_VALUE)
		CloseHandle(keeper.Listener);
	if (keeper.Client != INVALID_HANDLE_VALUE)
		CloseHandle(keeper.Client);
	int status = 0;
	if (keeper.DosBox != nullptr) {
		StopProcess(keeper.DosBox);
		WaitForProcessFor(keeper.DosBox, 10000, status);
	}
	std::error_code failure;
	std::filesystem::remove_all(PathOf(keeper.Folder), failure);
	ExitProcess(0);
}

// Waits for a runner on the listening instance.
static void Listen(Keeper &keeper)
{
	if (!ConnectNamedPipe(keeper.Listener, keeper.Connect.Fresh())) {
		DWORD code = GetLastError();
		if (code == ERROR_PIPE_CONNECTED)
			SetEvent(keeper.Connect.Event);
		else if (code != ERROR_IO_PENDING)
			EndKeeper(keeper);
	}
}

// Takes the runner that came on the listening instance, and listens on a
// new one; the runner's instance.
static HANDLE TakeRunner(Keeper &keeper)
{
	DWORD n = 0;
	HANDLE runner = keeper.Listener;
	GetOverlappedResult(runner, &keeper.Connect.Record, &n, FALSE);
	keeper.Listener = MakePipe(keeper.Name, keeper.Sid, false, false);
	if (keeper.Listener == INVALID_HANDLE_VALUE)
		EndKeeper(keeper);
	Listen(keeper);
	return runner;
}

// Reads a message from a runner, waiting at most milliseconds; empty when
// none came whole.
static std::string ReceiveFrom(HANDLE pipe, DWORD milliseconds)
{
	Pending read;
	DWORD n = 0;
	std::string message;
	if (ReadFile(pipe, read.Bytes, MessageSize, &n, read.Fresh()) ||
	    (GetLastError() == ERROR_IO_PENDING &&
	     WaitForSingleObject(read.Event, milliseconds) == WAIT_OBJECT_0 &&
	     GetOverlappedResult(pipe, &read.Record, &n, FALSE)))
		message.assign(read.Bytes, n);
	else {
		CancelIo(pipe);
		GetOverlappedResult(pipe, &read.Record, &n, TRUE);
	}
	CloseHandle(read.Event);
	return message;
}

// Writes a message to a runner; false when it has gone.
static bool SendTo(HANDLE pipe, const std::string &message)
{
	Pending write;
	DWORD n = 0;
	bool sent =
	    WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &n, write.Fresh()) ||
	    (GetLastError() == ERROR_IO_PENDING && WaitForSingleObject(write.Event, 2000) == WAIT_OBJECT_0 &&
	     GetOverlappedResult(pipe, &write.Record, &n, FALSE));
	if (!sent) {
		CancelIo(pipe);
		GetOverlappedResult(pipe, &write.Record, &n, TRUE);
	}
	CloseHandle(write.Event);
	return sent && n == message.size();
}

// Starts a read on the runner's pipe that ends when it speaks or goes.
static void WatchClient(Keeper &keeper)
{
	DWORD n = 0;
	if (!ReadFile(keeper.Client, keeper.Watch.Bytes, MessageSize, &n, keeper.Watch.Fresh()) &&
	    GetLastError() != ERROR_IO_PENDING)
		SetEvent(keeper.Watch.Event);
	keeper.Watch.Busy = true;
}

// What the runner said once the watch's read ended; empty when it went.
static std::string Watched(Keeper &keeper)
{
	DWORD n = 0;
	keeper.Watch.Busy = false;
	if (!GetOverlappedResult(keeper.Client, &keeper.Watch.Record, &n, FALSE))
		return {};
	return std::string(keeper.Watch.Bytes, n);
}

// Starts DOSBox in a job of the keeper's that ends it when the keeper ends,
// in the keeper's folder, its output in dosbox.out.
static bool StartKeptDosBox(Keeper &keeper, const std::vector<std::string> &argv)
{
	std::string error;
	PipeEnd out = OpenOutputFile(keeper.Folder + "/dosbox.out", error);
	if (out == NoPipe)
		return false;
	keeper.DosBox = StartBoundProcess(argv, keeper.Folder, NoPipe, out, out, error);
	ClosePipe(out);
	return keeper.DosBox != nullptr;
}

// True when DOSBox has ended; its status in status.
static bool DosBoxEnded(Keeper &keeper, int &status)
{
	return WaitForProcessFor(keeper.DosBox, 0, status);
}

// The handle that is signalled once DOSBox has ended.
static HANDLE DosBoxEnd(Keeper &keeper)
{
	return reinterpret_cast<HANDLE>(static_cast<intptr_t>(ProcessEndWatch(keeper.DosBox)));
}

// Answers a runner that comes while another build runs: a stop ends all, a
// build is told to run cold.
static void AnswerOther(Keeper &keeper)
{
	HANDLE other = TakeRunner(keeper);
	std::string request = ReceiveFrom(other, 2000);
	if (request == "stop")
		EndKeeper(keeper);
	SendTo(other, "busy");
	FlushFileBuffers(other);
	CloseHandle(other);
}

// Tells the runner that DOSBox ended during its build, and lets it read
// DOSBox's last words before the folder goes.
[[noreturn]] static void DosBoxGone(Keeper &keeper, int status)
{
	SendTo(keeper.Client, "ended " + std::to_string(status));
	WaitForSingleObject(keeper.Watch.Event, 10000);
	EndKeeper(keeper);
}

// Serves one build: DOSBox goes on until WAIT.COM waits (the first time,
// until it has started), the build is handed its number, and once the
// runner says the program has ended DOSBox runs on until PauseWhenSettled
// suspends it.
static void Serve(Keeper &keeper)
{
	if (keeper.Settle.Paused)
		ResumeProcess(keeper.DosBox);
	keeper.Settle.Paused = false;
	WatchClient(keeper);
	auto hung = Clock::now() + std::chrono::seconds(HungSeconds);
	for (;;) {
		int status = 0;
		if (DosBoxEnded(keeper, status) || (!keeper.State.empty() && Clock::now() >= hung)) {
			SendTo(keeper.Client, "cold");
			EndKeeper(keeper);
		}
		std::string control = ReadControl(keeper.Drive);
		if (control.size() == ControlSize && control[0] == ControlWaiting)
			break;
		HANDLE events[2] = {keeper.Watch.Event, keeper.Connect.Event};
		DWORD ready = WaitForMultipleObjects(2, events, FALSE, 2);
		if (ready == WAIT_OBJECT_0) // the runner went, or spoke out of turn
			EndKeeper(keeper);
		if (ready == WAIT_OBJECT_0 + 1)
			AnswerOther(keeper);
	}
	std::string state = ReadControl(keeper.Drive).substr(9);
	if (keeper.State.empty())
		keeper.State = state;
	if (state != keeper.State) { // a program left something resident
		SendTo(keeper.Client, "cold");
		EndKeeper(keeper);
	}
	++keeper.Number;
	if (!SendTo(keeper.Client, "go " + std::to_string(keeper.Number)))
		EndKeeper(keeper);
	for (;;) {
		HANDLE events[3] = {keeper.Watch.Event, keeper.Connect.Event, DosBoxEnd(keeper)};
		DWORD ready = WaitForMultipleObjects(3, events, FALSE, INFINITE);
		int status = 0;
		if (DosBoxEnded(keeper, status))
			DosBoxGone(keeper, status);
		if (ready == WAIT_OBJECT_0) {
			if (Watched(keeper) != "done")
				EndKeeper(keeper);
			keeper.Settle.Done = Clock::now();
			keeper.Settle.Waiting = Clock::time_point();
			DisconnectNamedPipe(keeper.Client);
			CloseHandle(keeper.Client);
			keeper.Client = INVALID_HANDLE_VALUE;
			return;
		}
		if (ready == WAIT_OBJECT_0 + 1)
			AnswerOther(keeper);
		else if (ready == WAIT_FAILED)
			EndKeeper(keeper);
	}
}

// Opens the language server whose build started the keeper, named in the
// environment; true with none named. False when it has ended already (it
// cannot be opened, or the number is another's now: a process made after
// the keeper).
static bool OpenServer(Keeper &keeper)
{
	const char *number = std::getenv(ServerVariable);
	if (number == nullptr || *number == 0)
		return true;
	keeper.Server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
	                            static_cast<DWORD>(std::strtoul(number, nullptr, 10)));
	FILETIME server{}, self{}, unused{};
	return keeper.Server != nullptr &&
	       GetProcessTimes(keeper.Server, &server, &unused, &unused, &unused) &&
	       GetProcessTimes(GetCurrentProcess(), &self, &unused, &unused, &unused) &&
	       CompareFileTime(&server, &self) <= 0 && WaitForSingleObject(keeper.Server, 0) == WAIT_TIMEOUT;
}

int KeeperMain(const std::vector<std::string> &args)
{
	// --keeper PIPE FOLDER IDLE DOSBOX [ARGUMENT]...; PIPE is the number of
	// the first instance of the keeper's pipe, handed on.
	if (args.size() < 5)
		return 125;
	Keeper keeper;
	keeper.Listener = reinterpret_cast<HANDLE>(static_cast<intptr_t>(std::atoll(args[1].c_str())));
	SetHandleInformation(keeper.Listener, HANDLE_FLAG_INHERIT, 0);
	keeper.Folder = args[2];
	keeper.Drive = keeper.Folder + "/drive";
	keeper.IdleLimit = std::atol(args[3].c_str());
	std::string key = TextOf(PathOf(keeper.Folder).filename());
	keeper.Sid = UserSid();
	keeper.Name = PipeName(keeper.Sid, key);
	PutWarmFile(keeper.Folder + "/pid", std::to_string(GetCurrentProcessId()) + "\n");
	// Not in the project folder, which may be removed meanwhile, nor in its
	// own, which it removes as it ends: in the private folder.
	SetCurrentDirectoryW(PathOf(keeper.Folder).parent_path().c_str());
	std::vector<std::string> dosbox(args.begin() + 4, args.end());
	if (!OpenServer(keeper) || !StartKeptDosBox(keeper, dosbox))
		EndKeeper(keeper);
	std::string root;
	std::getline(std::ifstream(PathOf(keeper.Folder + "/root"), std::ios::binary), root);
	Listen(keeper);
	auto idleSince = Clock::now();
	keeper.Settle.Done = idleSince; // DOSBox starts as after a build
	for (;;) {
		DWORD wait = PauseWhenSettled(keeper.Settle, keeper.Drive, keeper.DosBox)
		                 ? SettleLookMilliseconds
		                 : RootLookMilliseconds;
		if (keeper.IdleLimit > 0) {
			auto left = std::chrono::seconds(keeper.IdleLimit) - (Clock::now() - idleSince);
			wait = static_cast<DWORD>(std::clamp<long long>(
			    std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 0,
			    wait));
		}
		HANDLE events[3] = {keeper.Connect.Event, DosBoxEnd(keeper), keeper.Server};
		DWORD ready = WaitForMultipleObjects(keeper.Server != nullptr ? 3 : 2, events, FALSE, wait);
		int status = 0;
		bool idleOver = keeper.IdleLimit > 0 &&
		                Clock::now() - idleSince >= std::chrono::seconds(keeper.IdleLimit);
		std::error_code failure;
		if (idleOver || DosBoxEnded(keeper, status) || ready == WAIT_OBJECT_0 + 2 ||
		    !std::filesystem::is_directory(PathOf(root), failure))
			EndKeeper(keeper);
		if (ready != WAIT_OBJECT_0)
			continue;
		keeper.Client = TakeRunner(keeper);
		std::string request = ReceiveFrom(keeper.Client, 2000);
		if (request == "stop")
			EndKeeper(keeper);
		if (request.rfind("build ", 0) != 0) {
			CloseHandle(keeper.Client);
			keeper.Client = INVALID_HANDLE_VALUE;
			continue;
		}
		keeper.IdleLimit = std::atol(request.c_str() + 6);
		Serve(keeper);
		idleSince = Clock::now();
	}
}

// ---- The runner's side: its pipe handle is not overlapped.

// Connects to the keeper's pipe; INVALID_HANDLE_VALUE with the system's
// code in code when none answers (ERROR_FILE_NOT_FOUND: no keeper;
// ERROR_PIPE_BUSY: no instance free within a moment). The pipe is refused
// unless its owner is the user (not another user's pipe of the same name).
static HANDLE Connect(const std::wstring &name, const std::string &sid, DWORD &code)
{
	for (int attempt = 0; attempt < 2; ++attempt) {
		HANDLE pipe =
		    CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
		                SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
		if (pipe != INVALID_HANDLE_VALUE) {
			DWORD mode = PIPE_READMODE_MESSAGE;
			PSID owner = nullptr;
			PACL dacl = nullptr;
			PSECURITY_DESCRIPTOR descriptor = nullptr;
			bool ours =
			    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
			    GetSecurityInfo(pipe, SE_KERNEL_OBJECT,
			                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
			                    nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS &&
			    UsersAlone(owner, dacl, sid);
			if (descriptor != nullptr)
				LocalFree(descriptor);
			if (ours)
				return pipe;
			CloseHandle(pipe);
			code = ERROR_ACCESS_DENIED;
			return INVALID_HANDLE_VALUE;
		}
		code = GetLastError();
		if (code != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), 2000))
			return INVALID_HANDLE_VALUE;
	}
	return INVALID_HANDLE_VALUE;
}

// Writes a message to the keeper; false when it has gone.
static bool Send(HANDLE pipe, const std::string &message)
{
	DWORD n = 0;
	return WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &n, nullptr) &&
	       n == message.size();
}

// True when a message from the keeper waits, or the keeper has gone.
static bool Spoke(HANDLE pipe)
{
	DWORD available = 0;
	return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

// Reads the keeper's message that waits; empty when it has gone.
static std::string Receive(HANDLE pipe)
{
	char bytes[MessageSize];
	DWORD n = 0;
	if (!ReadFile(pipe, bytes, sizeof bytes, &n, nullptr))
		return {};
	return std::string(bytes, n);
}

// This program's own path (UTF-8), to start the keeper.
static std::string SelfPath()
{
	wchar_t path[32768];
	DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
	return n > 0 && n < sizeof path / sizeof path[0] ? TextOf(std::wstring(path, n)) : std::string();
}

// Lays out a new keeper's folder and starts it detached, handing it the
// pipe's first instance (the only handle it inherits); false with why.
static bool StartKeeper(const std::string &folder, HANDLE pipe, const WarmSettings &settings,
                        const RunPlan &plan, std::string &why)
{
	std::error_code failure;
	std::filesystem::remove_all(PathOf(folder), failure);
	std::string drive = folder + "/drive";
	if (!CreateDirectoryW(WideOf(folder).c_str(), nullptr) ||
	    !CreateDirectoryW(WideOf(drive).c_str(), nullptr)) {
		why = "cannot make " + drive;
		return false;
	}
	if (drive.find_first_of("\"\n") != std::string::npos) {
		why = "DOSBox cannot mount " + drive;
		return false;
	}
	bool written = WriteKeptFiles(folder, plan);
	if (!written) {
		why = "cannot write the files of " + drive;
		return false;
	}
	std::vector<std::string> args{SelfPath(), "--keeper",
	                              std::to_string(reinterpret_cast<intptr_t>(pipe)), folder,
	                              std::to_string(settings.IdleLimit)};
	args.insert(args.end(), settings.DosBox.begin(), settings.DosBox.end());
	args.insert(args.end(), {"-conf", folder + "/defaults.conf"});
	if (!plan.Conf.empty())
		args.insert(args.end(), {"-conf", plan.Conf});
	args.insert(args.end(), {"-conf", folder + "/kept.conf"});
	// Out of the build's job (a language server's ends what a build leaves)
	// where the job allows; the pipe is the one handle the keeper inherits.
	std::string error;
	if (!StartDetachedProcess(args, folder, {reinterpret_cast<intptr_t>(pipe)}, error)) {
		why = "cannot start the keeper: " + error;
		return false;
	}
	return true;
}

// Removes what keepers that did not end by themselves (ended from outside)
// left in the private folder: each folder whose pipe nobody holds.
static void RemoveAbandonedKeepers(const std::string &base, const std::string &sid)
{
	std::error_code failure;
	for (const auto &entry : std::filesystem::directory_iterator(PathOf(base), failure)) {
		HANDLE free = MakePipe(PipeName(sid, TextOf(entry.path().filename())), sid, true, false);
		if (free == INVALID_HANDLE_VALUE)
			continue;
		std::error_code ignored;
		std::filesystem::remove_all(entry.path(), ignored);
		CloseHandle(free);
	}
}

// Asks the keeper for the build; the pipe, or INVALID_HANDLE_VALUE when the
// build runs cold. A keeper that starts DOSBox first answers once it waits,
// within the start limit; an interrupt meanwhile gives up.
static HANDLE AskForBuild(const std::string &folder, const std::string &sid, const WarmSettings &settings,
                          const RunPlan &plan, unsigned long &number, std::string &why)
{
	std::string base = TextOf(PathOf(folder).parent_path());
	std::wstring name = PipeName(sid, TextOf(PathOf(folder).filename()));
	DWORD code = 0;
	HANDLE pipe = Connect(name, sid, code);
	if (pipe == INVALID_HANDLE_VALUE) {
		if (code != ERROR_FILE_NOT_FOUND) {
			why = code == ERROR_PIPE_BUSY ? "the keeper is busy" : "the keeper's pipe is refused";
			return INVALID_HANDLE_VALUE;
		}
		RemoveAbandonedKeepers(base, sid);
		HANDLE first = MakePipe(name, sid, true, false);
		if (first == INVALID_HANDLE_VALUE) {
			why = "a keeper starts or ends";
			return INVALID_HANDLE_VALUE;
		}
		bool started = StartKeeper(folder, first, settings, plan, why);
		pipe = started ? Connect(name, sid, code) : INVALID_HANDLE_VALUE;
		CloseHandle(first);
		if (!started)
			return INVALID_HANDLE_VALUE;
		if (pipe == INVALID_HANDLE_VALUE) {
			why = "the new keeper does not answer";
			return INVALID_HANDLE_VALUE;
		}
	}
	if (!Send(pipe, "build " + std::to_string(settings.IdleLimit))) {
		CloseHandle(pipe);
		why = "the keeper went";
		return INVALID_HANDLE_VALUE;
	}
	auto deadline = Clock::now() + std::chrono::seconds(settings.StartLimit);
	for (;;) {
		if (Spoke(pipe)) {
			std::string answer = Receive(pipe);
			if (answer.rfind("go ", 0) == 0) {
				number = std::strtoul(answer.c_str() + 3, nullptr, 10);
				return pipe;
			}
			why = answer.empty() ? "the keeper went" : "the keeper said " + answer;
			CloseHandle(pipe);
			return INVALID_HANDLE_VALUE;
		}
		if ((settings.StartLimit > 0 && Clock::now() >= deadline) || Interrupted() != 0) {
			why = "the keeper did not hand DOSBox over in time";
			CloseHandle(pipe);
			return INVALID_HANDLE_VALUE;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
}

namespace
{
// The keeper's pipe, as the runner hears it during a build.
class PipeLine : public KeeperLine
{
      public:
	explicit PipeLine(HANDLE pipe) : Pipe(pipe) {}
	bool Spoke() override { return ::Spoke(Pipe); }
	std::string Receive() override { return ::Receive(Pipe); }
	void Done() override { Send(Pipe, "done"); }
	void Close() override
	{
		if (Pipe != INVALID_HANDLE_VALUE)
			CloseHandle(Pipe);
		Pipe = INVALID_HANDLE_VALUE;
	}

      private:
	HANDLE Pipe;
};
} // namespace

WarmOutcome RunWarm(const WarmSettings &settings, const RunPlan &plan, LogReader &reader,
                    DosRunResult &result, std::string &folder, std::string &why)
{
	std::string base, sid;
	if (!PrivateFolder(base, sid, why))
		return WarmOutcome::Refused;
	folder = base + "/" + KeeperKey(plan, settings.DosBox);
	unsigned long number = 0;
	Clock::time_point launched = Clock::now();
	HANDLE pipe = AskForBuild(folder, sid, settings, plan, number, why);
	if (pipe == INVALID_HANDLE_VALUE)
		return WarmOutcome::Cold;
	PipeLine line(pipe);
	return FollowWarmBuild(settings, plan, folder + "/drive", number, launched, line, reader, result,
	                       why);
}

bool StopKeepers(const std::string &root, std::string &error)
{
	std::string base, sid;
	if (!PrivateFolder(base, sid, error))
		return false;
	std::error_code failure;
	for (const auto &entry : std::filesystem::directory_iterator(PathOf(base), failure)) {
		std::string folder = TextOf(entry.path());
		std::string kept;
		{ // closed at once: the keeper removes its folder as it ends
			std::ifstream file(PathOf(folder + "/root"), std::ios::binary);
			kept.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
			if (!file.is_open() || kept != root)
				continue;
		}
		std::string pid;
		std::getline(std::ifstream(PathOf(folder + "/pid"), std::ios::binary), pid);
		HANDLE keeper = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::atol(pid.c_str())));
		DWORD code = 0;
		HANDLE pipe = Connect(PipeName(sid, TextOf(entry.path().filename())), sid, code);
		if (pipe != INVALID_HANDLE_VALUE) {
			Send(pipe, "stop");
			// The keeper's pipe goes with it.
			if (keeper != nullptr)
				WaitForSingleObject(keeper, 30000);
			else
				Receive(pipe);
			CloseHandle(pipe);
		}
		if (keeper != nullptr)
			CloseHandle(keeper);
	}
	return true;
}
