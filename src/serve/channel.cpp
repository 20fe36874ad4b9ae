// SPDX-License-Identifier: MIT
// The client's side of standard output, behind one lock, and standard error.
#include "serve/channel.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/escape.h"

#include <cstdarg>
#include <mutex>

static std::mutex Sending;
static void (*Sink)(std::string_view body);
static void (*Gone)(const char *reason);

void SendClientMessagesTo(void (*sink)(std::string_view body))
{
	Sink = sink;
}

void WhenClientGone(void (*gone)(const char *reason))
{
	Gone = gone;
}

// The header and the body are written one after the other under the lock,
// so that the body is never copied.
void SendToClient(std::string_view body)
{
	std::lock_guard<std::mutex> lock(Sending);
	if (Sink != nullptr) {
		Sink(body);
		return;
	}
	std::string header = "Content-Length: ";
	AppendNumber(header, static_cast<long long>(body.size()));
	header += "\r\n\r\n";
	int error = 0;
	if ((!HostWriteAll(HostStandardOutput, header.data(), header.size(), error) ||
	     !HostWriteAll(HostStandardOutput, body.data(), body.size(), error)) &&
	    Gone != nullptr)
		Gone(HostErrorText(error));
}

void LogLine(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	HostSayLine("asmfilter-lsp", format, args);
	va_end(args);
}

// One window/showMessage or window/logMessage.
static void SendWindowMessage(const char *method, int type, std::string_view text)
{
	std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"window/";
	body += method;
	body += "\",\"params\":{\"type\":";
	AppendNumber(body, type);
	body += ",\"message\":\"";
	AppendJsonText(body, text);
	body += "\"}}";
	SendToClient(body);
}

void ShowMessage(int type, std::string_view text)
{
	SendWindowMessage("showMessage", type, text);
}

void LogMessage(int type, std::string_view text)
{
	SendWindowMessage("logMessage", type, text);
}

void AppendJsonText(std::string &out, std::string_view text)
{
	AppendHostShown(out, text, EscapeStyle::Json);
}
