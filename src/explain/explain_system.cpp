// SPDX-License-Identifier: MIT
// The filter's system calls for the explainer: the input is read from the
// chosen descriptor and counted, nothing is written as a stream, and the end
// of the filter's run ends the explanation.
#include "explain/explain_system.h"

#include "explain/explain_output.h"
#include "explain/sandbox.h"
#include "filter/system.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "stream/system_output.h"

static int InputFd;
static const char *SourceName = "standard input";
static long long BytesRead;
static int ReadError; // the system error number of a failed read, 0 while none failed

void OpenExplainInput(int fd, const char *sourceName)
{
	InputFd = fd;
	SourceName = sourceName;
	BytesRead = 0;
	ReadError = 0;
}

long long InputBytesRead()
{
	return BytesRead;
}

// What has been explained goes out before the explainer waits for input, so
// that each line's explanation shows as soon as the line is complete.
long SystemRead(unsigned char *bytes, long n)
{
	FlushExplanation();
	int error = 0;
	long got = HostRead(InputFd, bytes, static_cast<size_t>(n), error);
	if (got < 0) {
		ReadError = error;
		return -static_cast<long>(error);
	}
	BytesRead += got;
	return got;
}

// The only bytes the filter writes past its writer are its failure report
// after a failed read; the explainer says that failure itself.
long SystemWrite(const unsigned char *, long n)
{
	return n;
}

bool SystemOutputIsDevice()
{
	return false;
}

// The explainer keeps the system's handlers: an interrupt simply ends it.
void TakeOverHandlers() {}

// The filter's run begins: the explainer confines itself to its input and
// output.
void EnterSandbox()
{
	EnterExplainSandbox(InputFd);
}

void GiveBackHandlers() {}

// The filter's run is over: a complete run has been explained; a failed
// read is trouble, said on standard error.
void EndProcess(int status)
{
	if (status == 0)
		FinishExplanation();
	if (ReadError != 0)
		FailExplanation("cannot read %s: %s", Said(SourceName).Text, HostErrorText(ReadError));
	FailExplanation("the filter's run ended with status %d", status);
}
