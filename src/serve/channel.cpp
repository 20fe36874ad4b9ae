// The client's side of standard output, behind one lock, and standard error.
#include "serve/channel.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/escape.h"

#include <charconv>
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

// The header and the body go out in one write when they fit a small buffer,
// so that a reader sees them together.
void SendToClient(std::string_view body)
{
	std::lock_guard<std::mutex> lock(Sending);
	if (Sink != nullptr) {
		Sink(body);
		return;
	}
	std::string message = "Content-Length: ";
	AppendJsonNumber(message, static_cast<long long>(body.size()));
	message += "\r\n\r\n";
	message += body;
	int error = 0;
	if (!HostWriteAll(HostStandardOutput, message.data(), message.size(), error) && Gone != nullptr)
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
