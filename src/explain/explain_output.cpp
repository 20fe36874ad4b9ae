// SPDX-License-Identifier: MIT
// Buffered standard output; standard error for the one message that ends a
// failed run.
#include "explain/explain_output.h"
#include "host/host_message.h"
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
	va_list args;
	va_start(args, format);
	HostSayLine("asmfilter-explain", format, args);
	va_end(args);
	std::exit(StatusTrouble);
}
