// Buffered standard output; standard error for the one message that ends a
// failed run.
#include "explain/explain_output.h"
#include "host/host_system.h"
#include "shown/escape.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static constexpr size_t FlushSize = 65536;
static constexpr int StatusTrouble = 2;

// Never freed: the explainer ends without a memory call, as it runs.
static std::string &Waiting = *new std::string;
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

void FlushExplanation()
{
	if (Waiting.empty() || WriteFailed)
		return;
	int error = 0;
	bool ok = HostWriteAll(HostStandardOutput, Waiting.data(), Waiting.size(), error);
	Waiting.clear();
	if (!ok) {
		WriteFailed = true;
		FailExplanation("cannot write: %s", HostErrorText(error));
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
	int ignored = 0;
	HostWriteAll(HostStandardError, line, length, ignored);
	std::exit(StatusTrouble);
}

void AppendDecimal(std::string &out, long long value)
{
	char digits[24];
	int n = std::snprintf(digits, sizeof digits, "%lld", value);
	out.append(digits, static_cast<size_t>(n));
}
