// SPDX-License-Identifier: MIT
// The builds' thread. A build's processes are known under the lock, so that
// StopBuilds can end them from the protocol's thread; each process is
// forgotten under the lock only after it has been waited for.
#include "serve/builder.h"
#include "decode/stream_reader.h"
#include "host/host_system.h"
#include "serve/channel.h"
#include "serve/diagnostics.h"
#include "serve/file_uri.h"
#include "serve/process.h"
#include "stream/record_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

static BuildSettings Settings;
static NameFolders Folders; // pointing into Settings

static std::mutex Lock;
static std::condition_variable Changed;
static bool Wanted;   // a build was asked for
static bool Running;  // a build runs
static bool Stopping; // no more builds
static std::atomic<bool> Cancelled;
static std::vector<Process *> Current;
static std::thread Worker;

// The work-done progress of the running build, under a lock of its own that
// is held while its messages are sent, so that begin always goes before
// end; the builds' lock is never held while anything is sent.
static std::mutex ProgressLock;
struct Progress {
	unsigned Number = 0;
	bool Asked = false; // its token was asked for
	bool Begun = false; // begin was sent
	bool Ended = false; // the build has ended
	std::string EndText;
};
static Progress Shown;

// The files published with diagnostics by the last build.
static std::vector<std::string> Published;

// Says something to the user in a message window.
static void ShowError(const std::string &text)
{
	if (Cancelled)
		return;
	std::string body =
	    "{\"jsonrpc\":\"2.0\",\"method\":\"window/showMessage\",\"params\":{\"type\":1,\"message\":\"";
	AppendJsonText(body, text);
	body += "\"}}";
	SendToClient(body);
}

static std::string TokenOf(unsigned number)
{
	return "asmfilter-build-" + std::to_string(number);
}

static std::string RequestIdOf(unsigned number)
{
	return "asmfilter-progress-" + std::to_string(number);
}

// Sends one $/progress of the running build's token with value.
static void SendProgress(const std::string &value)
{
	std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"$/progress\",\"params\":{\"token\":\"" +
	                   TokenOf(Shown.Number) + "\",\"value\":" + value + "}}";
	SendToClient(body);
}

static void SendBegin()
{
	std::string value = "{\"kind\":\"begin\",\"title\":\"asmfilter\",\"message\":\"building: ";
	AppendJsonText(value, Settings.Command.front());
	value += "\",\"cancellable\":false}";
	SendProgress(value);
	Shown.Begun = true;
}

static void SendEnd()
{
	std::string value = "{\"kind\":\"end\",\"message\":\"";
	AppendJsonText(value, Shown.EndText);
	value += "\"}";
	SendProgress(value);
}

// Asks the client for a progress token for the build about to run.
static void AskForProgress()
{
	if (!Settings.Progress)
		return;
	std::lock_guard<std::mutex> lock(ProgressLock);
	Shown = Progress{Shown.Number + 1, true, false, false, {}};
	std::string body = "{\"jsonrpc\":\"2.0\",\"id\":\"" + RequestIdOf(Shown.Number) +
	                   "\",\"method\":\"window/workDoneProgress/create\",\"params\":{\"token\":\"" +
	                   TokenOf(Shown.Number) + "\"}}";
	SendToClient(body);
}

// The build has ended: its progress ends now, or when the token comes.
static void EndProgress(const std::string &text)
{
	std::lock_guard<std::mutex> lock(ProgressLock);
	if (!Shown.Asked || Cancelled)
		return;
	Shown.Ended = true;
	Shown.EndText = text;
	if (Shown.Begun)
		SendEnd();
}

void BuildRequestAnswered(std::string_view id, bool ok)
{
	std::lock_guard<std::mutex> lock(ProgressLock);
	if (!Shown.Asked || Shown.Begun || id != RequestIdOf(Shown.Number) || Cancelled)
		return;
	if (!ok) {
		Shown.Asked = false;
		return;
	}
	SendBegin();
	if (Shown.Ended)
		SendEnd();
}

// "3 errors, 1 warning".
static std::string Counted(size_t n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- The processes of a build.

// Makes a started process known, so that StopBuilds reaches it; one started
// while the builds were being stopped is stopped at once.
static void Keep(Process *process)
{
	std::lock_guard<std::mutex> lock(Lock);
	Current.push_back(process);
	if (Cancelled)
		StopProcess(process);
}

// Waits for a process and forgets it, ending what is left of its group.
static void Finish(Process *process)
{
	WaitForProcess(process);
	std::lock_guard<std::mutex> lock(Lock);
	Current.erase(std::find(Current.begin(), Current.end(), process));
	EndProcess(process);
}

// Waits for the build's own process and then ends what it left running:
// a process it started that holds its output would keep the output from
// ending, and the build from ever ending. What was written stays readable.
static void EndWithLeader(Process *build)
{
	WaitForProcess(build);
	std::lock_guard<std::mutex> lock(Lock);
	StopProcess(build);
}

// Standard error of the build and the filter, line by line, as log
// messages; a long line goes in pieces.
static void ForwardErrors(PipeEnd errors)
{
	static constexpr size_t MaxLine = 4096;
	std::string line;
	char piece[4096];
	auto send = [&line]() {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (!Cancelled) {
			std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"window/"
			                   "logMessage\",\"params\":{\"type\":4,\"message\":\"";
			AppendJsonText(body, line);
			body += "\"}}";
			SendToClient(body);
		}
		line.clear();
	};
	for (;;) {
		long n = ReadPipe(errors, piece, sizeof piece);
		if (n <= 0)
			break;
		for (long k = 0; k < n; ++k) {
			if (piece[k] == '\n')
				send();
			else if ((line += piece[k]).size() >= MaxLine)
				send();
		}
	}
	if (!line.empty())
		send();
}

// Copies what the build wrote, after the bytes already read from it, into
// the filter's input.
static void Pump(PipeEnd from, PipeEnd to, std::string first)
{
	char piece[65536];
	bool open = WritePipe(to, first.data(), first.size());
	for (long n; open && (n = ReadPipe(from, piece, sizeof piece)) > 0;)
		open = WritePipe(to, piece, static_cast<size_t>(n));
	ClosePipe(to);
	// Whatever the filter did not take is read to its end, so that the build
	// is never left waiting on a full pipe.
	while (ReadPipe(from, piece, sizeof piece) > 0) {
	}
}

// Reads at most n bytes, as many as come before the end.
static size_t ReadUpTo(PipeEnd from, char *bytes, size_t n)
{
	size_t got = 0;
	for (long k; got < n && (k = ReadPipe(from, bytes + got, n - got)) > 0;)
		got += static_cast<size_t>(k);
	return got;
}

// Large; one build at a time.
static StreamReader Reader;

// Reads the stream's messages into set (Reader.End then says how it ended).
// The rest of the input is read past, so that no writer waits.
static void ReadMessages(DiagnosticSet &set)
{
	static UnnumberedFiles unnumbered;
	StartUnnumbered(unnumbered);
	StreamRecord record;
	while (ReadRecord(Reader, record))
		MessagesOfRecord(unnumbered, record, AddDiagnostic, &set);
	MessagesAtEnd(unnumbered, Reader.End, AddDiagnostic, &set);
	unsigned char rest[65536];
	int error = 0;
	while (HostRead(Reader.Fd, rest, sizeof rest, error) > 0) {
	}
}

// The decoder's words for a stream that did not end well; those of a
// broken or unreadable stream name the build's command already.
static std::string TroubleText(const StreamEnd &end)
{
	if (end.Kind == StreamEndKind::FilterStopped)
		return "asmfilter-lsp: " + Settings.Command.front() + ": " + end.Message;
	return std::string("asmfilter-lsp: ") + end.Message;
}

// Runs one build: its output is the stream when it begins with the
// signature, otherwise it goes through the filter first.
static void RunBuild()
{
	AskForProgress();
	std::string error;
	if (!StartUriNaming(Folders, Settings.Workspace, error)) {
		ShowError("asmfilter-lsp: " + error);
		EndProgress("the build did not run");
		return;
	}
	PipeEnd outRead = NoPipe, outWrite = NoPipe, errRead = NoPipe, errWrite = NoPipe;
	if (!MakePipe(outRead, outWrite, error) || !MakePipe(errRead, errWrite, error)) {
		ClosePipe(outRead);
		ClosePipe(outWrite);
		ShowError("asmfilter-lsp: cannot make a pipe: " + error);
		EndProgress("the build could not start");
		return;
	}
	Process *build =
	    StartProcess(Settings.Command, Settings.Workspace, NoPipe, outWrite, errWrite, error);
	ClosePipe(outWrite);
	if (build == nullptr) {
		ClosePipe(outRead);
		ClosePipe(errRead);
		ClosePipe(errWrite);
		ShowError("asmfilter-lsp: cannot run '" + Settings.Command.front() + "' in " +
		          Settings.Workspace + ": " + error);
		EndProgress("the build could not start");
		return;
	}
	Keep(build);
	std::thread leader(EndWithLeader, build);
	std::thread errors(ForwardErrors, errRead);

	char first[sizeof StreamSignature];
	size_t firstLength = ReadUpTo(outRead, first, sizeof first);
	bool stream = firstLength == sizeof first && std::memcmp(first, StreamSignature, sizeof first) == 0;
	Process *filter = nullptr;
	std::thread pump;
	PipeEnd streamEnd = outRead;
	bool started = true;
	if (!stream) {
		PipeEnd inRead = NoPipe, inWrite = NoPipe, filterRead = NoPipe, filterWrite = NoPipe;
		started = MakePipe(inRead, inWrite, error) && MakePipe(filterRead, filterWrite, error);
		if (started) {
			std::vector<std::string> argv = {Settings.Filter};
			filter = StartProcess(argv, Settings.Workspace, inRead, filterWrite, errWrite, error);
			started = filter != nullptr;
		}
		ClosePipe(inRead);
		ClosePipe(filterWrite);
		if (started) {
			Keep(filter);
			pump = std::thread(Pump, outRead, inWrite, std::string(first, firstLength));
			streamEnd = filterRead;
		} else {
			ShowError("asmfilter-lsp: the build's output is no message stream, and the filter "
			          "cannot run ('" +
			          Settings.Filter + "'): " + error);
			ClosePipe(inWrite);
			ClosePipe(filterRead);
			std::lock_guard<std::mutex> lock(Lock);
			StopProcess(build);
		}
	}
	ClosePipe(errWrite);

	DiagnosticSet set;
	bool readable = started;
	if (started) {
		int takeError = 0;
		int fd = HostTakeInput(streamEnd, takeError);
		readable = fd >= 0;
		if (!readable) {
			ShowError(std::string("asmfilter-lsp: cannot read the build's output: ") +
			          HostErrorText(takeError));
			PipeEnd end = streamEnd;
			ClosePipe(end);
		} else if (stream) {
			OpenStreamReaderAfter(Reader, fd, Settings.Command.front().c_str(), nullptr,
			                      reinterpret_cast<const unsigned char *>(first), firstLength);
		} else {
			OpenStreamReader(Reader, fd, Settings.Command.front().c_str(), nullptr);
		}
		if (readable) {
			ReadMessages(set);
			HostCloseInput(fd);
		}
	}
	if (pump.joinable())
		pump.join();
	if (!stream)
		ClosePipe(outRead);
	if (filter != nullptr)
		Finish(filter);
	leader.join();
	Finish(build);
	errors.join();
	ClosePipe(errRead);
	if (Cancelled || !readable)
		return;

	PublishDiagnostics(set, Published);
	const StreamEnd &end = Reader.End;
	std::string summary =
	    Counted(set.Errors, "error", "errors") + ", " + Counted(set.Warnings, "warning", "warnings");
	if (end.Kind != StreamEndKind::Complete) {
		ShowError(TroubleText(end));
		summary += "; " + std::string(end.Message);
	}
	EndProgress(summary);
}

// The thread: waits for a request, runs a build, and again.
static void BuildLoop()
{
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(Lock);
			Changed.wait(lock, [] { return Wanted || Stopping; });
			if (Stopping)
				return;
			Wanted = false;
			Running = true;
		}
		RunBuild();
		std::lock_guard<std::mutex> lock(Lock);
		Running = false;
		Changed.notify_all();
	}
}

void StartBuilds(const BuildSettings &settings)
{
	std::lock_guard<std::mutex> lock(Lock);
	if (Worker.joinable() || Stopping)
		return;
	Settings = settings;
	Folders = NameFolders();
	Folders.Dir = Settings.Dir.c_str();
	Folders.LookUp = Settings.Resolve;
	for (int k = 0; k < 26; ++k)
		Folders.Drives[k] = Settings.Drives[k].empty() ? nullptr : Settings.Drives[k].c_str();
	Wanted = true;
	Worker = std::thread(BuildLoop);
}

void RequestBuild()
{
	std::lock_guard<std::mutex> lock(Lock);
	Wanted = true;
	Changed.notify_all();
}

void KillBuilds()
{
	std::lock_guard<std::mutex> lock(Lock);
	Stopping = true;
	Cancelled = true;
	for (Process *process : Current)
		StopProcess(process);
	Changed.notify_all();
}

// The build's processes are killed at once; the answer waits at most a few
// seconds for the build to be done with them.
void StopBuilds()
{
	KillBuilds();
	std::unique_lock<std::mutex> lock(Lock);
	Changed.wait_for(lock, std::chrono::seconds(5), [] { return !Running; });
}
