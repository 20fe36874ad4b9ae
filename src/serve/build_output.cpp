// SPDX-License-Identifier: MIT
// The build's output as diagnostics. The reading thread adds each message
// under a lock; a second thread publishes what changed once a second while
// messages come, so that a fast build does not flood the client and a slow
// one shows each message within a second or so.
#include "serve/build_output.h"

#include "decode/console_route.h"
#include "host/host_message.h"
#include "host/host_system.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

static std::mutex SetLock;
static std::condition_variable Wake;
static bool Reading; // the output is being read
static bool Fresh;   // a message came since the last publication
static bool Idle;    // the publisher waits for a message

// Large; one build at a time.
static StreamReader Reader;
static unsigned char First[InputFirstBytes];

struct Gathering {
	DiagnosticSet *Set;
	UnnumberedFiles Unnumbered;
};

// A message added under the lock; the publisher is woken when it waits for
// one.
static void AddLive(const ShownMessage &message, void *context)
{
	std::lock_guard<std::mutex> lock(SetLock);
	AddDiagnostic(message, context);
	Fresh = true;
	if (Idle)
		Wake.notify_one();
}

static void GatherRecord(const StreamRecord &record, void *context)
{
	Gathering &gathering = *static_cast<Gathering *>(context);
	MessagesOfRecord(gathering.Unnumbered, record, AddLive, gathering.Set);
}

static void GatherWords(std::string_view words, void *context)
{
	Gathering &gathering = *static_cast<Gathering *>(context);
	MessagesOfWords(gathering.Unnumbered, words, AddLive, gathering.Set);
}

// The console line the records that follow come from (empty after them):
// what a hover shows.
static void GatherLine(std::string_view line, void *context)
{
	Gathering &gathering = *static_cast<Gathering *>(context);
	std::lock_guard<std::mutex> lock(SetLock);
	gathering.Set->Console = line;
}

// Publishes what changed while the output is read: a second after the first
// message of a quiet spell, and then once a second while messages come. A
// build that is done within a second of its first message is published
// once, at its end.
static void PublishWhileReading(DiagnosticSet *set, const std::atomic<bool> *cancelled)
{
	std::unique_lock<std::mutex> lock(SetLock);
	for (;;) {
		Idle = true;
		Wake.wait(lock, [] { return Fresh || !Reading; });
		Idle = false;
		if (Wake.wait_for(lock, std::chrono::seconds(1), [] { return !Reading; }))
			return;
		Fresh = false;
		if (!*cancelled)
			PublishChanged(*set);
	}
}

void ReadBuildOutput(int fd, const char *command, BuildOutput &output, const std::atomic<bool> &cancelled)
{
	static Gathering gathering;
	gathering.Set = &output.Set;
	StartUnnumbered(gathering.Unnumbered);
	{
		std::lock_guard<std::mutex> lock(SetLock);
		Reading = true;
		Fresh = false;
	}
	std::thread publisher(PublishWhileReading, &output.Set, &cancelled);

	size_t n = 0;
	// A build that wrote nothing wrote no stream: it is said as a log
	// without a line, or by its status.
	InputKind kind = TellInput(fd, First, n);
	output.Log = kind == InputKind::Log || (kind == InputKind::Unclear && n == 0);
	if (output.Log) {
		LogReading reading{GatherRecord, GatherWords, nullptr, &gathering, GatherLine};
		output.Console = ReadLog(fd, First, n, command, reading, output.End);
	} else {
		OpenStreamReaderAfter(Reader, fd, command, nullptr, First, n);
		StreamRecord record;
		while (ReadRecord(Reader, record))
			GatherRecord(record, &gathering);
		output.End = Reader.End;
		std::lock_guard<std::mutex> lock(SetLock);
		MessagesAtEnd(gathering.Unnumbered, output.End, AddDiagnostic, &output.Set);
	}
	{
		std::lock_guard<std::mutex> lock(SetLock);
		Reading = false;
		Wake.notify_one();
	}
	publisher.join();
	// What follows a broken stream or a log's 0x1A is read past.
	int error = 0;
	while (HostRead(fd, First, sizeof First, error) > 0) {
	}
}
