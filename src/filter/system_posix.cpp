// SPDX-License-Identifier: MIT
// Standard input through read(2), the interrupt through sigaction(2), and the
// process exit.
#include "filter/system.h"

#include "stream/io_state.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

static struct sigaction SavedInterrupt;
static struct sigaction SavedBrokenPipe;
static struct sigaction SavedFileSizeLimit;
static bool InterruptTaken;

long SystemRead(unsigned char *bytes, long n)
{
	for (;;) {
		ssize_t got = read(0, bytes, static_cast<size_t>(n));
		if (got >= 0)
			return static_cast<long>(got);
		if (errno != EINTR || BreakRequested)
			return -static_cast<long>(errno);
	}
}

// The interrupt only asks for the end; the run notices after its next read or
// write and ends through the termination sequence.
static void OnInterrupt(int)
{
	RequestBreak();
}

// Installs handler for sig without SA_RESTART, so that a blocked read or write
// comes back when the signal arrives.
static void Install(int sig, void (*handler)(int), struct sigaction *saved)
{
	struct sigaction action = {};
	action.sa_handler = handler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	sigaction(sig, &action, saved);
}

void TakeOverHandlers()
{
	InterruptTaken = false;
	sigaction(SIGINT, nullptr, &SavedInterrupt);
	if (SavedInterrupt.sa_handler != SIG_IGN) {
		Install(SIGINT, OnInterrupt, &SavedInterrupt);
		InterruptTaken = true;
	}
	Install(SIGPIPE, SIG_IGN, &SavedBrokenPipe);
	Install(SIGXFSZ, SIG_IGN, &SavedFileSizeLimit);
}

void GiveBackHandlers()
{
	if (InterruptTaken)
		sigaction(SIGINT, &SavedInterrupt, nullptr);
	sigaction(SIGPIPE, &SavedBrokenPipe, nullptr);
	sigaction(SIGXFSZ, &SavedFileSizeLimit, nullptr);
}

// exit(3) rather than _exit(2): nothing of ours is buffered in stdio, and a
// coverage build still writes its counts.
void EndProcess(int status)
{
	std::exit(status);
}
