// SPDX-License-Identifier: MIT
// The builds' thread. A build's processes are known under the lock, so that
// StopBuilds can end them from the protocol's thread; each process is
// forgotten under the lock only after it has been waited for.
#include "serve/builder.h"
#include "decode/console_route.h"
#include "host/host_system.h"
#include "process/process.h"
#include "serve/build_output.h"
#include "serve/channel.h"
#include "serve/diagnostics.h"
#include "serve/file_uri.h"
#include "serve/name_warning.h"
#include "shown/escape.h"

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

// Says something to the user, unless the builds were stopped: type 1 is an
// error, 2 a warning.
static void Say(int type, const std::string &text)
{
	if (!Cancelled)
		ShowMessage(type, text);
}

static void ShowError(const std::string &text)
{
	Say(1, text);
}

// Puts a line in the client's log, unless the builds were stopped: type 3 is
// information, 4 a log line.
static void Log(int type, std::string_view text)
{
	if (!Cancelled)
		LogMessage(type, text);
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

// The last lines of the build's standard error, for the message that says
// it failed: a few, each cut short.
static constexpr size_t KeptErrorLines = 5;
static constexpr size_t KeptErrorLength = 300;
static std::mutex ErrorLinesLock;
static std::string ErrorLines[KeptErrorLines];
static size_t ErrorLineCount; // lines seen in all

// Where a piece of text may end so that it ends with a whole UTF-8
// character: the text's end, or the start of a character it ends inside.
static size_t CutPoint(std::string_view line)
{
	size_t cut = line.size();
	for (size_t back = 1; back <= 3 && back <= line.size(); ++back) {
		unsigned char b = static_cast<unsigned char>(line[line.size() - back]);
		if ((b & 0xC0) == 0x80)
			continue;
		size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
		if (b >= 0x80 && length > back)
			cut = line.size() - back;
		break;
	}
	return cut;
}

// Keeps a line; a long one is cut short between characters.
static void KeepErrorLine(std::string_view line)
{
	std::lock_guard<std::mutex> lock(ErrorLinesLock);
	std::string &kept = ErrorLines[ErrorLineCount % KeptErrorLines];
	kept.assign(line);
	if (line.size() > KeptErrorLength) {
		kept.resize(CutPoint(line.substr(0, KeptErrorLength)));
		kept += "...";
	}
	++ErrorLineCount;
}

// The kept lines, oldest first, each after "; ".
static std::string LastErrorLines()
{
	std::lock_guard<std::mutex> lock(ErrorLinesLock);
	std::string text;
	size_t first = ErrorLineCount > KeptErrorLines ? ErrorLineCount - KeptErrorLines : 0;
	for (size_t k = first; k < ErrorLineCount; ++k) {
		text += text.empty() ? "" : " | ";
		text += ErrorLines[k % KeptErrorLines];
	}
	return text;
}

// Standard error of the build, line by line, as log messages; a long line
// goes in pieces, cut between characters. The last lines are kept.
static void ForwardErrors(PipeEnd errors)
{
	static constexpr size_t MaxLine = 4096;
	std::string line;
	char piece[4096];
	auto send = [&line](size_t length, bool lineEnds) {
		std::string_view text(line.data(), length);
		if (lineEnds && !text.empty() && text.back() == '\r')
			text.remove_suffix(1);
		Log(4, text);
		if (lineEnds)
			KeepErrorLine(text);
		line.erase(0, length);
	};
	for (;;) {
		long n = ReadPipe(errors, piece, sizeof piece);
		if (n <= 0)
			break;
		for (long k = 0; k < n; ++k) {
			if (piece[k] == '\n') {
				send(line.size(), true);
			} else if ((line += piece[k]).size() >= MaxLine) {
				size_t cut = CutPoint(line);
				send(cut, false);
			}
		}
	}
	if (!line.empty())
		send(line.size(), true);
}

// The decoder's words for a stream that did not end well; those of a
// broken or unreadable stream name the build's command already.
static std::string TroubleText(const StreamEnd &end)
{
	if (end.Kind == StreamEndKind::FilterStopped)
		return "asmfilter-lsp: " + Settings.Command.front() + ": " + end.Message;
	return std::string("asmfilter-lsp: ") + end.Message;
}

// The build's own status, once its process has ended.
static std::atomic<int> BuildStatus;

// Waits for the build's own process and then ends what it left running,
// in its group or out of it: a process it started that holds its output
// would keep the output from ending, and the build from ever ending. What
// was written stays readable.
static void EndWithLeader(Process *build)
{
	BuildStatus = WaitForProcess(build);
	{
		std::lock_guard<std::mutex> lock(Lock);
		StopProcess(build);
	}
	StopLeftovers();
}

// Large; one build at a time.
static BuildOutput Output;

// Says at the build's end what the user must know: a build that failed and
// gave no message, the trouble with its output, a log the filter cannot read
// as the assembler's; the summary lines go to the log. Gives the progress's
// last words.
static std::string SayHowItEnded(int status)
{
	const DiagnosticSet &set = Output.Set;
	for (const std::string &line : set.Summary)
		Log(3, line);
	if (set.SummaryLeftOut > 0)
		Log(3, std::to_string(set.SummaryLeftOut) + " more summary lines");
	std::string summary =
	    Counted(set.Errors, "error", "errors") + ", " + Counted(set.Warnings, "warning", "warnings");
	bool failedQuietly = status != 0 && !AnyDiagnostic(set);
	if (Output.End.Kind != StreamEndKind::Complete) {
		ShowError(TroubleText(Output.End));
		summary = "failed: " + summary + "; " + Output.End.Message;
	} else if (failedQuietly) {
		std::string text = "asmfilter-lsp: the build '" + Settings.Command.front() + "' failed (" +
		                   (status < 0 ? "ended by signal " + std::to_string(-status)
		                               : "status " + std::to_string(status)) +
		                   ") and gave no message";
		if (Output.Log && Output.Console.LinesRead > 0 && Output.Console.LinesTaken == 0)
			text += "; its output holds no line of the assembler's log";
		std::string errors = LastErrorLines();
		text += errors.empty() ? "; it wrote nothing on standard error"
		                       : "; its standard error: " + errors;
		ShowError(text);
		summary = status < 0 ? "failed: signal " + std::to_string(-status) + ", no message"
		                     : "failed: status " + std::to_string(status) + ", no message";
	}
	char warning[1024];
	std::string what = "the output of '" + Settings.Command.front() + "'";
	// Lines that end with LF alone are the likely cause of a failure without
	// a message as well; output without a line the filter takes is not news
	// beside that failure.
	if (Output.Log && Output.End.Kind == StreamEndKind::Complete &&
	    (!failedQuietly || Output.Console.LineFeedLine != 0) &&
	    LogWarning(Output.Console, what.c_str(), warning, sizeof warning))
		Say(2, std::string("asmfilter-lsp: ") + warning);
	return summary;
}

// Says once in the server's run that a file the build names is not there,
// and what would help; names taken as written are not looked for.
static void WarnOfNamesThatLeadNowhere()
{
	static bool warned;
	std::string text;
	if (warned || !Settings.Resolve || !NowhereWarning(Output.Set, Settings.Dir, Settings.Drives, text))
		return;
	warned = true;
	Say(2, text);
}

// The build's command and how it ended, for the hover of its diagnostics;
// while it runs (running), that it has not ended.
static std::string BuildLine(int status, bool running = false)
{
	std::string line = "build:";
	for (const std::string &word : Settings.Command)
		line += " " + word;
	line += running      ? " (running)"
	        : status < 0 ? " (ended by signal " + std::to_string(-status) + ")"
	                     : " (status " + std::to_string(status) + ")";
	return line;
}

// Runs one build and reads its output: the stream, or the assembler's log.
static void RunBuild()
{
	AskForProgress();
	std::string error;
	if (!StartUriNaming(Folders, Settings.Workspace, error)) {
		ShowError("asmfilter-lsp: " + error);
		EndProgress("failed: the build did not run");
		return;
	}
	PipeEnd outRead = NoPipe, outWrite = NoPipe, errRead = NoPipe, errWrite = NoPipe;
	if (!MakePipe(outRead, outWrite, error) || !MakePipe(errRead, errWrite, error)) {
		ClosePipe(outRead);
		ClosePipe(outWrite);
		ShowError("asmfilter-lsp: cannot make a pipe: " + error);
		EndProgress("failed: the build could not start");
		return;
	}
	Process *build =
	    StartProcess(Settings.Command, Settings.Workspace, NoPipe, outWrite, errWrite, error);
	ClosePipe(outWrite);
	ClosePipe(errWrite);
	if (build == nullptr) {
		ClosePipe(outRead);
		ClosePipe(errRead);
		ShowError("asmfilter-lsp: cannot run '" + Settings.Command.front() + "' in " +
		          Settings.Workspace + ": " + error);
		EndProgress("failed: the build could not start");
		return;
	}
	{
		std::lock_guard<std::mutex> lock(ErrorLinesLock);
		ErrorLineCount = 0;
	}
	Keep(build);
	std::thread leader(EndWithLeader, build);
	std::thread errors(ForwardErrors, errRead);

	Output.Set = DiagnosticSet();
	Output.Set.Build = BuildLine(0, true);
	int takeError = 0;
	int fd = HostTakeInput(outRead, takeError);
	bool readable = fd >= 0;
	if (readable) {
		ReadBuildOutput(fd, Settings.Command.front().c_str(), Output, Cancelled);
		HostCloseInput(fd);
	} else {
		ShowError(std::string("asmfilter-lsp: cannot read the build's output: ") +
		          HostErrorText(takeError));
		ClosePipe(outRead);
		std::lock_guard<std::mutex> lock(Lock);
		StopProcess(build);
	}
	leader.join();
	Finish(build);
	EndBuildLeftovers();
	errors.join();
	ClosePipe(errRead);
	if (Cancelled || !readable)
		return;
	PublishDiagnostics(Output.Set, Published, BuildLine(BuildStatus));
	WarnOfNamesThatLeadNowhere();
	EndProgress(SayHowItEnded(BuildStatus));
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

// The build is asked to end (SIGTERM to its group), so that it can clean up
// (the runner ends DOSBox and removes its folder); where the system has no
// way to ask, it is stopped.
void KillBuilds()
{
	std::lock_guard<std::mutex> lock(Lock);
	Stopping = true;
	Cancelled = true;
	for (Process *process : Current)
		if (!AskProcessToEnd(process))
			StopProcess(process);
	Changed.notify_all();
}

// The build's processes are asked to end; one that has not within the grace
// period is stopped, and the answer waits a few seconds more for the build
// to be done with them.
void StopBuilds()
{
	KillBuilds();
	std::unique_lock<std::mutex> lock(Lock);
	if (Changed.wait_for(lock, std::chrono::milliseconds(BuildGraceMilliseconds),
	                     [] { return !Running; }))
		return;
	for (Process *process : Current)
		StopProcess(process);
	Changed.wait_for(lock, std::chrono::seconds(5), [] { return !Running; });
}

void EndBuilds()
{
	StopBuilds();
	bool idle;
	{
		std::lock_guard<std::mutex> lock(Lock);
		idle = !Running;
	}
	if (idle && Worker.joinable())
		Worker.join();
}
