// SPDX-License-Identifier: MIT
// The client's side of standard output, behind one lock, and standard error.
#include "serve/channel.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/escape.h"

#include <charconv>
#include <cstdarg>
#include <cstring>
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
	char header[48] = "Content-Length: ";
	size_t length = std::strlen(header);
	std::to_chars_result end = std::to_chars(header + length, header + sizeof header - 4, body.size());
	std::memcpy(end.ptr, "\r\n\r\n", 4);
	length = static_cast<size_t>(end.ptr + 4 - header);
	int error = 0;
	if ((!HostWriteAll(HostStandardOutput, header, length, error) ||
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

void AppendJsonNumber(std::string &out, long long value)
{
	char digits[24];
	std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
	out.append(digits, end.ptr);
}

void AppendJsonText(std::string &out, std::string_view text)
{
	AppendHostShown(out, text, EscapeStyle::Json);
}
