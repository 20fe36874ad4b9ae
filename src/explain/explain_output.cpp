// Buffered standard output through write(2); standard error for the one
// message that ends a failed run.
#include "explain/explain_output.h"
#include "shown/escape.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static constexpr size_t FlushSize = 65536;
static constexpr int StatusTrouble = 2;

static std::string Waiting;
static bool WriteFailed; // a failure is said once, even when saying it fails again

// Lines are written out whole once FlushSize bytes have gathered; the
// texts are shown into the same buffer, which is written out as it fills.
void PrepareExplanationOutput()
{
	ShowInto(Waiting, 2 * FlushSize, FlushExplanation);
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
	char message[1024];
	va_list args;
	va_start(args, format);
	std::vsnprintf(message, sizeof message, format, args);
	va_end(args);
	std::string line = std::string("asmfilter-explain: ") + message + "\n";
	WriteAll(2, line.data(), line.size());
	std::exit(StatusTrouble);
}

void AppendDecimal(std::string &out, long long value)
{
	char digits[24];
	int n = std::snprintf(digits, sizeof digits, "%lld", value);
	out.append(digits, static_cast<size_t>(n));
}
