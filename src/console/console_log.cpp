// SPDX-License-Identifier: MIT
// One log's reading: the filter's state and the listener are reset, the
// filter's loop runs over the input, and the listener's lines go to the sink.
#include "console/console_log.h"

#include "console/console_input.h"
#include "filter/driver.h"

static ConsoleLineSink Sink;
static void *SinkContext;
static ConsoleEnd End;

// A line the rules take gives a record or names the main file.
static bool Taken(LineVerdict verdict)
{
	return verdict != LineVerdict::Empty && verdict != LineVerdict::Indented &&
	       verdict != LineVerdict::NoSeparator;
}

void ShowLine(const ConsoleLine &line)
{
	++End.LinesRead;
	if (Taken(line.Verdict))
		++End.LinesTaken;
	if (line.LineFeeds > 0 && End.LineFeedLine == 0)
		End.LineFeedLine = line.Number;
	Sink(line, SinkContext);
}

// The 0x1A stood unreadInBlock bytes before the end of what the reader took.
void ShowInputEndMark(int unreadInBlock)
{
	End.EndMark = true;
	End.EndMarkOffset = ConsoleBytesTaken() - unreadInBlock;
}

void ShowSeamFault(const char *what)
{
	if (End.Fault == nullptr)
		End.Fault = what;
}

ConsoleEnd ReadConsoleLog(int fd, const unsigned char *first, size_t n, ConsoleLineSink sink,
                          void (*beforeWait)(void *), void *context)
{
	Sink = sink;
	SinkContext = context;
	End = ConsoleEnd{};
	OpenConsoleInput(fd, first, n, beforeWait, context);
	ResetRun();
	ResetLineListener();
	HandleInputLines();
	if (LineAwaitsVerdict())
		ShowSeamFault("the last line read got no verdict");
	End.BytesRead = End.EndMark ? End.EndMarkOffset : ConsoleBytesTaken();
	End.ReadError = ConsoleReadError();
	return End;
}
