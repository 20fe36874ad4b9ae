// SPDX-License-Identifier: MIT
// asmfilter-explain: runs the filter's own driver and parser over an
// assembler's output and tells, for each input line, what the filter does
// with it and why, instead of writing the stream.
#include "console/console_log.h"
#include "explain/explain_forms.h"
#include "explain/explain_options.h"
#include "explain/explain_output.h"
#include "explain/sandbox.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/code_page.h"
#include "shown/write_failures.h"

#include <cstring>

static bool Json;

// Each line's explanation as soon as the line is complete.
static void ExplainLine(const ConsoleLine &line, void *)
{
	if (Json)
		AppendLineAsJson(ExplanationText(), line);
	else
		AppendLineAsText(ExplanationText(), line);
	LineExplained();
}

// What has been explained goes out before the explainer waits for input, so
// that each line's explanation shows as soon as the line is complete.
static void BeforeWait(void *)
{
	FlushExplanation();
}

int main(int argc, char **argv)
{
	static ExplainOptions options;
	LetWritesFail();
	HostArguments(argc, argv);
	PrepareExplanationOutput();
	switch (ParseExplainOptions(argc, argv, options)) {
	case ExplainOptionsResult::Help:
		AppendExplainHelpText(ExplanationText());
		FinishExplanation();
	case ExplainOptionsResult::Version:
		ExplanationText() += "asmfilter-explain " ASMFILTER_VERSION "\n";
		FinishExplanation();
	case ExplainOptionsResult::UsageError:
		FailExplanation("%s (see asmfilter-explain --help)", options.Problem);
	case ExplainOptionsResult::Run:
		break;
	}
	Json = options.Json;
	if (!OpenCodePage(options.Encoding))
		FailExplanation("unknown code page '%s' for --encoding (see asmfilter-explain --help)",
		                Said(options.Encoding).Text);

	int inputFd = HostStandardInput;
	const char *sourceName = "standard input";
	if (options.Path != nullptr && std::strcmp(options.Path, "-") != 0) {
		int error = 0;
		inputFd = HostOpenFile(options.Path, error);
		if (inputFd < 0)
			FailExplanation("cannot open '%s': %s", Said(options.Path).Text,
			                HostErrorText(error));
		sourceName = options.Path;
	}
	EnterExplainSandbox(inputFd);
	ConsoleEnd end = ReadConsoleLog(inputFd, nullptr, 0, ExplainLine, BeforeWait, nullptr);
	if (end.Fault != nullptr)
		FailExplanation("internal fault: %s", end.Fault);
	if (end.EndMark) {
		if (Json)
			AppendEndMarkAsJson(ExplanationText(), end.EndMarkOffset);
		else
			AppendEndMarkAsText(ExplanationText(), end.EndMarkOffset);
	}
	if (end.ReadError != 0)
		FailExplanation("cannot read %s: %s", Said(sourceName).Text, HostErrorText(end.ReadError));
	FinishExplanation();
}
