// SPDX-License-Identifier: MIT
// asmfilter-decode: reads the host's message stream and shows each message
// as a line that people and editors read ("FILE:LINE:COLUMN: LEVEL: TEXT"),
// as JSON, or as a list of records for debugging. It checks the stream as
// it goes and says where and how a broken one breaks the rules.
#include "decode/command.h"
#include "decode/console_route.h"
#include "decode/form.h"
#include "decode/lost_names.h"
#include "decode/options.h"
#include "decode/output.h"
#include "decode/sandbox.h"
#include "decode/severity.h"
#include "decode/stream_reader.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/code_page.h"
#include "shown/file_name.h"
#include "shown/write_failures.h"

#include <cstdio>
#include <cstring>

static constexpr int StatusComplete = 0;
static constexpr int StatusBroken = 1;
static constexpr int StatusTrouble = 2;
static constexpr int StatusFilterStopped = 3;
static constexpr int StatusLevelSeen = 4;

// Large; kept out of the stack.
static StreamReader Reader;

// Prints a usage error the same way for every cause.
static int UsageError(const char *problem)
{
	SayError("%s (see asmfilter-decode --help)", problem);
	return StatusTrouble;
}

// What was shown is on its way before the decoder waits for more input.
static void BeforeRead()
{
	FlushDecoded();
}

// Says, once, that a name the messages gave leads to no host file, and what
// would help; the status stays what it is.
static void WarnOfLostNames()
{
	char warning[1024];
	if (LostNameWarning(warning, sizeof warning))
		SayError("warning: %s", warning);
}

// The exit status of a decoding that ended so.
static int StatusOf(const DecoderOptions &options, const Decoding &decoding, const StreamEnd &end)
{
	bool levelSeen = options.FailOn && decoding.AnyMessage && decoding.Highest >= options.FailLevel;
	switch (end.Kind) {
	case StreamEndKind::Complete:
		return levelSeen ? StatusLevelSeen : StatusComplete;
	case StreamEndKind::Broken:
		SayError("%s", end.Message);
		return StatusBroken;
	case StreamEndKind::FilterStopped:
		SayError("%s", end.Message);
		return StatusFilterStopped;
	case StreamEndKind::Unreadable:
		SayError("%s", end.Message);
		return StatusTrouble;
	}
	return StatusTrouble;
}

// Reads every record of the stream and shows it; gives the exit status.
static int Decode(const DecoderOptions &options)
{
	static Decoding decoding;
	BeginDecoding(decoding, options.Form, options.NoSummary);
	StreamRecord record;
	while (ReadRecord(Reader, record))
		DecodeRecord(decoding, record);
	const StreamEnd &end = Reader.End;
	EndDecoding(decoding, end);
	FlushDecoded();
	WarnOfLostNames();
	return StatusOf(options, decoding, end);
}

static Decoding LogDecoding;

static void DecodeLogRecord(const StreamRecord &record, void *)
{
	DecodeRecord(LogDecoding, record);
}

static void DecodeLogWords(std::string_view words, void *)
{
	DecodeWords(LogDecoding, words);
}

static void BeforeLogWait(void *)
{
	FlushDecoded();
}

// Reads an assembler's log, after its first n bytes, with the filter's own
// rules and shows the messages the filter's stream of it would hold, each as
// soon as its line is complete; gives the exit status.
static int DecodeLog(const DecoderOptions &options, int fd, const char *sourceName,
                     const unsigned char *first, size_t n)
{
	BeginDecoding(LogDecoding, options.Form, options.NoSummary);
	static StreamEnd end;
	ConsoleEnd console =
	    ReadLog(fd, first, n, sourceName, {DecodeLogRecord, DecodeLogWords, BeforeLogWait, nullptr}, end);
	EndDecoding(LogDecoding, end);
	FlushDecoded();
	WarnOfLostNames();
	char warning[1024];
	if (end.Kind != StreamEndKind::Unreadable &&
	    LogWarning(console, Said(sourceName).Text, warning, sizeof warning))
		SayError("warning: %s", warning);
	return StatusOf(options, LogDecoding, end);
}

// Reads the open input on fd to its end and shows it; gives the exit status.
// The stream begins with its signature; anything else is the assembler's
// log, read with the filter's own rules.
static int DecodeInput(const DecoderOptions &options, int fd, const char *sourceName)
{
	static unsigned char first[InputFirstBytes];
	size_t n = 0;
	if (TellInput(fd, first, n) == InputKind::Log)
		return DecodeLog(options, fd, sourceName, first, n);
	OpenStreamReaderAfter(Reader, fd, sourceName, BeforeRead, first, n);
	return Decode(options);
}

// Runs the command and reads its output as the input. It is started before
// the decoder confines itself, which it would inherit. Its output is read
// to the very end (past a log's 0x1A or a broken stream), so that it never
// meets a closed pipe; when it fails, its status is the decoder's, said in
// one line after the messages.
static int DecodeCommand(const DecoderOptions &options)
{
	const char *name = options.Command[0];
	int fd = -1;
	char problem[1024];
	if (!StartCommand(options.Command, options.CommandWords, fd, problem, sizeof problem)) {
		OpenStreamReaderUnopened(Reader, name, 0);
		std::snprintf(Reader.End.Message, sizeof Reader.End.Message, "%s", problem);
		EnterDecoderSandbox(-1, true);
		Decode(options);
		return StatusCommandNotStarted;
	}
	static char output[600];
	std::snprintf(output, sizeof output, "the output of '%s'", Said(name).Text);
	EnterDecoderSandbox(fd, true);
	int status = DecodeInput(options, fd, output);
	static unsigned char rest[InputFirstBytes];
	int error = 0;
	while (HostRead(fd, rest, sizeof rest, error) > 0) {
	}
	char what[128];
	int ended = WaitForCommand(what, sizeof what);
	if (ended == 0)
		return status;
	SayError("the command '%s' %s", Said(name).Text, what);
	return ended;
}

int main(int argc, char **argv)
{
	static DecoderOptions options;
	LetWritesFail();
	HostArguments(argc, argv);
	PrepareOutput();
	switch (ParseOptions(argc, argv, options)) {
	case OptionsResult::Help:
		AppendHelpText(OutputText());
		FlushDecoded();
		return StatusComplete;
	case OptionsResult::Version:
		OutputText() += "asmfilter-decode " ASMFILTER_VERSION "\n";
		FlushDecoded();
		return StatusComplete;
	case OptionsResult::UsageError:
		return UsageError(options.Problem);
	case OptionsResult::Run:
		break;
	}

	if (!OpenCodePage(options.Encoding)) {
		char problem[512];
		std::snprintf(problem, sizeof problem, "unknown code page '%s' for --encoding",
		              Said(options.Encoding).Text);
		return UsageError(problem);
	}
	options.Folders.LookUp = options.Resolve;
	NameFolderTrouble trouble;
	if (!StartNameLookup(options.Folders, trouble)) {
		char problem[512];
		if (trouble.Option == nullptr)
			std::snprintf(problem, sizeof problem, "cannot find the current folder: %s",
			              HostErrorText(trouble.Error));
		else
			std::snprintf(problem, sizeof problem, "%s '%s': %s", trouble.Option,
			              Said(trouble.Folder).Text, HostErrorText(trouble.Error));
		return UsageError(problem);
	}
	// An input that cannot be opened ends the stream as a failed read does:
	// every form still writes its end (a whole SARIF log, an ::error line).
	int inputFd = HostStandardInput;
	const char *sourceName = "standard input";
	if (options.Command != nullptr)
		return DecodeCommand(options);
	if (options.Path != nullptr && std::strcmp(options.Path, "-") != 0) {
		int error = 0;
		sourceName = options.Path;
		inputFd = HostOpenFile(options.Path, error);
		if (inputFd < 0) {
			OpenStreamReaderUnopened(Reader, options.Path, error);
			EnterDecoderSandbox(inputFd);
			return Decode(options);
		}
	}
	EnterDecoderSandbox(inputFd);
	return DecodeInput(options, inputFd, sourceName);
}
