// SPDX-License-Identifier: MIT
// The termination sequence: write out what is buffered, report a failure,
// give the handlers back, exit with the run's status.
#include "filter/termination.h"

#include "filter/system.h"
#include "stream/io_state.h"
#include "stream/output_channel.h"
#include "stream/system_output.h"

// Writes "Runtime error NNN at SSSS:OOOO." CR LF straight to standard output,
// one byte per write so that nothing waits in a buffer; failures are ignored,
// there is nowhere left to report them.
static void WriteFailureReport(std::uint16_t code, std::uint32_t site)
{
	static constexpr char Hex[] = "0123456789ABCDEF";
	char report[] = "Runtime error 000 at 0000:0000.\r\n";
	unsigned low = code & 0xFFu;
	report[14] = static_cast<char>('0' + low / 100);
	report[15] = static_cast<char>('0' + low / 10 % 10);
	report[16] = static_cast<char>('0' + low % 10);
	for (int i = 0; i < 4; ++i) {
		report[21 + i] = Hex[(site >> (28 - 4 * i)) & 0xFu];
		report[26 + i] = Hex[(site >> (12 - 4 * i)) & 0xFu];
	}
	for (int i = 0; i < static_cast<int>(sizeof report) - 1; ++i)
		SystemWrite(reinterpret_cast<const unsigned char *>(report + i), 1);
}

// Gives the handlers back and exits.
[[noreturn]] static void EndRun(int status)
{
	GiveBackHandlers();
	EndProcess(status);
}

// An interrupt ends the run with 255 and no report; a failure with the report
// and its code. Either way the buffered bytes go out first, and a failure of
// that last write-out changes nothing.
void StopRun(std::uint32_t site)
{
	if (BreakRequested) {
		FlushOutput();
		EndRun(BreakExitStatus);
	}
	std::uint16_t code = PendingIoError;
	FlushOutput();
	WriteFailureReport(code, site);
	EndRun(code & 0xFF);
}

// A complete run whose last bytes cannot be written is a failure like any
// other: reporting success would tell the host it has the whole stream.
void FinishRun()
{
	FlushOutput();
	CheckIo(SiteFinalWriteOut);
	EndRun(0);
}
