// Buffered standard output through write(2); standard error for the one
// message that ends a failed run.
#include "explain/explain_output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static constexpr size_t FlushSize = 65536;
static constexpr int StatusTrouble = 2;

// Never freed: the explainer ends without a memory call, as it runs.
static std::string &Waiting = *new std::string;
static bool WriteFailed; // a failure is said once, even when saying it fails again

void PrepareExplanationOutput()
{
	Waiting.reserve(2 * FlushSize);
}

std::string &ExplanationText()
{
	return Waiting;
}

void LineExplained()
{
	if (Waiting.size() >= FlushSize)
		FlushExplanation();
}

// Writes all of bytes to fd; false with errno set when a write fails.
static bool WriteAll(int fd, const char *bytes, size_t n)
{
	while (n > 0) {
		ssize_t written = write(fd, bytes, n);
		if (written < 0 && errno == EINTR)
			continue;
		if (written == 0)
			errno = EIO;
		if (written <= 0)
			return false;
		bytes += written;
		n -= static_cast<size_t>(written);
	}
	return true;
}

void FlushExplanation()
{
	if (Waiting.empty() || WriteFailed)
		return;
	bool ok = WriteAll(1, Waiting.data(), Waiting.size());
	Waiting.clear();
	if (!ok) {
		WriteFailed = true;
		FailExplanation("cannot write: %s", std::strerror(errno));
	}
}

void FinishExplanation()
{
	FlushExplanation();
	std::exit(0);
}

void FailExplanation(const char *format, ...)
{
	FlushExplanation();
	// Formatted into a fixed line: nothing is allocated, and a message too
	// long for it is cut.
	char line[1024];
	int start = std::snprintf(line, sizeof line, "asmfilter-explain: ");
	va_list args;
	va_start(args, format);
	int n = std::vsnprintf(line + start, sizeof line - static_cast<size_t>(start) - 1, format, args);
	va_end(args);
	size_t length = static_cast<size_t>(start) + (n < 0 ? 0 : static_cast<size_t>(n));
	if (length > sizeof line - 2)
		length = sizeof line - 2;
	line[length++] = '\n';
	WriteAll(2, line, length);
	std::exit(StatusTrouble);
}

void AppendDecimal(std::string &out, long long value)
{
	char digits[24];
	int n = std::snprintf(digits, sizeof digits, "%lld", value);
	out.append(digits, static_cast<size_t>(n));
}
