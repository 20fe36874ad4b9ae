// SPDX-License-Identifier: MIT
// asmfilter-lsp: a language server that runs the build and publishes the
// messages of its stream as diagnostics, in every editor that speaks the
// Language Server Protocol.
#include "host/host_system.h"
#include "process/process.h"
#include "serve/builder.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "serve/framing.h"
#include "serve/protocol.h"
#include "serve/serve_options.h"
#include "shown/code_page.h"
#include "shown/write_failures.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

static constexpr int StatusUsage = 2;
static constexpr int StatusTrouble = 1;

static ServeOptions Options;
static BuildSettings Settings;

// Ends the server: the build is stopped first, so that nothing is left
// running, and its thread ended when it is idle; a thread still busy ends
// with the process.
[[noreturn]] static void End(int status)
{
	EndBuilds();
	EndLeftovers();
	EndServer(status);
}

// Any thread may find the client gone; the build is asked to end and then
// stopped without waiting for its thread, since the thread may be the
// build's own.
static void ClientGone(const char *reason)
{
	LogLine("cannot write to the client: %s", reason);
	KillBuilds();
	AskLeftoversToEnd(BuildGraceMilliseconds);
	EndLeftovers();
	EndServer(StatusTrouble);
}

// A code page a DOS program writes keeps ASCII as it is (its file names,
// its punctuation); one that does not (UTF-16) would make every name and
// text garbage. Checked once the page is open.
static bool DosCodePage(const char *name, std::string &problem)
{
	if (CodePageKeepsAscii())
		return true;
	problem = std::string("the code page '") + name +
	          "' is none a DOS program writes: it does not keep ASCII as it is";
	return false;
}

// The folders the client gave (--dir DIR and --drive X=DIR among its
// settings, before the build's words): each must be a folder here, made
// absolute from the workspace, so that a wrong one is refused where it was
// given rather than failing every build.
static bool ClientFoldersExist(const std::string &workspace, const std::vector<std::string> &settings,
                               std::string &problem)
{
	for (size_t k = 0; k + 1 < settings.size() && settings[k] != "--"; ++k) {
		const std::string &option = settings[k], &value = settings[k + 1];
		if (option != "--dir" && option != "--drive")
			continue;
		++k;
		size_t equals = value.find('=');
		std::string given = option == "--dir" ? value : value.substr(equals + 1);
		std::string folder = AbsolutePath(workspace, given);
		std::error_code error;
		if (std::filesystem::is_directory(
		        std::filesystem::path(std::u8string(folder.begin(), folder.end())), error))
			continue;
		problem = option == "--dir" ? "initializationOptions.dir '" + given + "'"
		                            : "initializationOptions.drive " + value.substr(0, equals) +
		                                  ": '" + given + "'";
		problem += " is no folder (" + folder + ")";
		return false;
	}
	return true;
}

// The client's settings on top of the command line's, and the folders of
// the lookup, made absolute from the workspace folder.
static bool Configure(const std::string &workspace, bool progress, const std::vector<std::string> &settings,
                      std::string &problem)
{
	ServeOptions options = Options;
	if (!TakeClientSettings(settings, options)) {
		problem = options.Problem;
		return false;
	}
	if (!ClientFoldersExist(workspace, settings, problem))
		return false;
	if (std::string(options.Encoding) != Options.Encoding) {
		CloseCodePage();
		bool open = OpenCodePage(options.Encoding);
		if (!open || !DosCodePage(options.Encoding, problem)) {
			if (!open)
				problem = std::string("unknown code page '") + options.Encoding + "'";
			problem = "initializationOptions: " + problem;
			CloseCodePage();
			OpenCodePage(Options.Encoding);
			return false;
		}
	}
	Settings.Command = options.Command;
	Settings.Workspace = workspace;
	Settings.Progress = progress;
	Settings.Dir =
	    options.Folders.Dir == nullptr ? workspace : AbsolutePath(workspace, options.Folders.Dir);
	for (int k = 0; k < 26; ++k)
		Settings.Drives[k] = options.Folders.Drives[k] == nullptr
		                         ? std::string()
		                         : AbsolutePath(workspace, options.Folders.Drives[k]);
	LogMessage(3, "asmfilter-lsp " ASMFILTER_VERSION ": workspace " + workspace +
	                  "; build: " + Settings.Command.front());
	return true;
}

static void Start()
{
	StartBuilds(Settings);
}

static int UsageError(const char *problem)
{
	LogLine("%s (see asmfilter-lsp --help)", problem);
	return StatusUsage;
}

static void Say(const char *text)
{
	int error = 0;
	HostWriteAll(HostStandardOutput, text, std::string(text).size(), error);
}

int main(int argc, char **argv)
{
	WatchOverBuilds(KillBuilds);
	LetWritesFail();
	HostArguments(argc, argv);
	switch (ParseServeOptions(argc, argv, Options)) {
	case ServeOptionsResult::Help:
		Say(ServeHelpText());
		return 0;
	case ServeOptionsResult::Version:
		Say("asmfilter-lsp " ASMFILTER_VERSION "\n");
		return 0;
	case ServeOptionsResult::UsageError:
		return UsageError(Options.Problem);
	case ServeOptionsResult::Run:
		break;
	}
	if (!OpenCodePage(Options.Encoding)) {
		std::string problem =
		    std::string("unknown code page '") + Options.Encoding + "' for --encoding";
		return UsageError(problem.c_str());
	}
	if (std::string problem; !DosCodePage(Options.Encoding, problem))
		return UsageError(("--encoding: " + problem).c_str());
	Settings.Resolve = Options.Resolve;
	WhenClientGone(ClientGone);

	Server server;
	server.Hooks = {Configure, Start, RequestBuild, StopBuilds, BuildRequestAnswered};
	std::error_code ignored;
	std::u8string current = std::filesystem::current_path(ignored).u8string();
	server.Current.assign(current.begin(), current.end());
	FrameReader frames;
	static char input[65536];
	while (!server.Ended) {
		int error = 0;
		long n = HostRead(HostStandardInput, reinterpret_cast<unsigned char *>(input), sizeof input,
		                  error);
		if (n < 0) {
			LogLine("cannot read from the client: %s", HostErrorText(error));
			End(StatusTrouble);
		}
		if (n == 0) {
			HandleEndOfInput(server);
			break;
		}
		for (size_t at = 0; at < static_cast<size_t>(n) && !server.Ended;) {
			Frame frame;
			at += TakeFrame(frames, input + at, static_cast<size_t>(n) - at, frame);
			if (frame.Kind == FrameKind::Message)
				HandleMessage(server, frame.Body);
			else if (frame.Kind == FrameKind::TooLarge)
				HandleTooLarge(server, frame.Length);
			else if (frame.Kind == FrameKind::BadHeader) {
				LogLine("%s: the client's messages cannot be read on", frame.Problem.c_str());
				End(StatusTrouble);
			}
		}
	}
	End(server.ExitStatus);
}
