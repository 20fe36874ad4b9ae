// SPDX-License-Identifier: MIT
// What the server sends: whole messages to the client, framed, from any of
// its threads, and its own log lines on standard error.
#pragma once

#include <string>
#include <string_view>

// Sends one message, its JSON body given, with its header. Messages from
// different threads never mix.
void SendToClient(std::string_view body);

// Hands every message's body to sink instead of writing it to standard
// output (in-process runs: tests, fuzzing); null restores standard output.
void SendClientMessagesTo(void (*sink)(std::string_view body));

// Says what to do when standard output cannot be written (the client has
// gone): called once, with the system's words; it does not return.
void WhenClientGone(void (*gone)(const char *reason));

// Says text to the user in a message window (window/showMessage): type 1
// is an error, 2 a warning, 3 information.
void ShowMessage(int type, std::string_view text);

// Puts text in the client's log (window/logMessage): type 3 is information,
// 4 a log line.
void LogMessage(int type, std::string_view text);

// Writes "asmfilter-lsp: " and the formatted message as one line on standard
// error: for what cannot reach the client.
void LogLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Appends a JSON string body of the server's own words or of host bytes
// (UTF-8 kept, others as \xHH).
void AppendJsonText(std::string &out, std::string_view text);
