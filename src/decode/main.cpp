// SPDX-License-Identifier: MIT
// asmfilter-decode: reads the host's message stream and shows each message
// as a line that people and editors read ("FILE:LINE:COLUMN: LEVEL: TEXT"),
// as JSON, or as a list of records for debugging. It checks the stream as
// it goes and says where and how a broken one breaks the rules.
#include "decode/form.h"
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

// Reads every record and shows it; gives the exit status.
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
	if (options.Path == nullptr || std::strcmp(options.Path, "-") == 0) {
		OpenStreamReader(Reader, inputFd, "standard input", BeforeRead);
	} else {
		int error = 0;
		inputFd = HostOpenFile(options.Path, error);
		if (inputFd >= 0)
			OpenStreamReader(Reader, inputFd, options.Path, BeforeRead);
		else
			OpenStreamReaderUnopened(Reader, options.Path, error);
	}
	EnterDecoderSandbox(inputFd);
	return Decode(options);
}
