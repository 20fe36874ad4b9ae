// SPDX-License-Identifier: MIT
// The server's side of the Language Server Protocol: the lifecycle
// (initialize, initialized, shutdown, exit), the requests and notifications
// it knows, and the errors of JSON-RPC for everything else. What it does
// with builds goes through hooks, so that it runs in process too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ServerHooks {
	// At initialize: the workspace folder (an absolute path), whether the
	// client takes work-done progress, and the client's initializationOptions
	// as command-line options (--dir DIR, --drive X=DIR, --encoding NAME,
	// then -- and the build's words). False with the problem, which answers
	// initialize as an error.
	bool (*Configure)(const std::string &workspace, bool progress,
	                  const std::vector<std::string> &settings, std::string &problem);
	void (*Start)();                                // at initialized: the first build
	void (*Build)();                                // a save, or the command asmfilter.build
	void (*Stop)();                                 // at shutdown
	void (*Answered)(std::string_view id, bool ok); // the client's answer to a request of ours
};

enum class Phase {
	Waiting,     // for initialize
	Initialized, // initialize answered, initialized not yet come
	Running,     // builds run
	ShutDown,    // shutdown answered: only exit is taken
};

struct Server {
	ServerHooks Hooks;
	Phase State = Phase::Waiting;
	bool Ended = false;  // exit came, or the input ended
	int ExitStatus = 1;  // 0 when exit came after shutdown
	std::string Current; // the folder the server runs in, for a client that names none
};

// Handles one message's body.
void HandleMessage(Server &server, std::string_view body);

// Answers a message that was too large to take (length bytes, read past).
void HandleTooLarge(Server &server, unsigned long long length);

// The input has ended: as exit.
void HandleEndOfInput(Server &server);

// JSON-RPC's and the protocol's error codes that the server gives.
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParams = -32602;
inline constexpr int ServerNotInitialized = -32002;
