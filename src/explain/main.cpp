// SPDX-License-Identifier: MIT
// asmfilter-explain: runs the filter's own driver and parser over an
// assembler's output and tells, for each input line, what the filter does
// with it and why, instead of writing the stream.
#include "explain/explain_forms.h"
#include "explain/explain_options.h"
#include "explain/explain_output.h"
#include "explain/explain_system.h"
#include "explain/line_listener.h"
#include "filter/driver.h"
#include "host/host_message.h"
#include "host/host_system.h"
#include "shown/code_page.h"
#include "shown/write_failures.h"

#include <cstring>

static bool Json;

void ShowLine(const LineExplanation &line)
{
	if (Json)
		AppendLineAsJson(ExplanationText(), line);
	else
		AppendLineAsText(ExplanationText(), line);
	LineExplained();
}

// The filter saw the 0x1A after reading InputBytesRead() bytes, of which the
// last unreadInBlock are still unread.
void ShowInputEndMark(int unreadInBlock)
{
	long long offset = InputBytesRead() - unreadInBlock;
	if (Json)
		AppendEndMarkAsJson(ExplanationText(), offset);
	else
		AppendEndMarkAsText(ExplanationText(), offset);
	LineExplained();
}

void ShowSeamFault(const char *what)
{
	FailExplanation("internal fault: %s", what);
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
	OpenExplainInput(inputFd, sourceName);
	ResetLineListener();
	RunFilter();
}
