// SPDX-License-Identifier: MIT
// Buffered standard output, and messages on standard error.
#include "decode/output.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/escape.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static constexpr int StatusTrouble = 2;
// Never freed: the decoder ends without a memory call, as it runs.
static std::string &Waiting = *new std::string;
static void (*Sink)(const char *bytes, size_t n);
static void (*BeforeFailedEnd)();

// A message is written out whole once OutputFlushSize bytes have gathered;
// only one longer than that is written out in pieces as it is shown.
void PrepareOutput()
{
	ShowInto(Waiting, 2 * OutputFlushSize, FlushDecoded);
}

std::string &OutputText()
{
	return Waiting;
}

void MessageWritten()
{
	if (Waiting.size() >= OutputFlushSize)
		FlushDecoded();
}

void WhenOutputFails(void (*before)())
{
	BeforeFailedEnd = before;
}

void SendOutputTo(void (*sink)(const char *bytes, size_t n))
{
	Sink = sink;
}

// Writes everything, to the sink or to standard output.
void FlushDecoded()
{
	if (Sink != nullptr) {
		Sink(Waiting.data(), Waiting.size());
		Waiting.clear();
		return;
	}
	int error = 0;
	if (!HostWriteAll(HostStandardOutput, Waiting.data(), Waiting.size(), error)) {
		SayError("cannot write: %s", HostErrorText(error));
		if (BeforeFailedEnd != nullptr)
			BeforeFailedEnd();
		std::exit(StatusTrouble);
	}
	Waiting.clear();
}

void SayError(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	HostSayLine("asmfilter-decode", format, args);
	va_end(args);
}
