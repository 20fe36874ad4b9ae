// SPDX-License-Identifier: MIT
// How the run ends: the check after every read and write, and the
// termination sequence that every end goes through.
//
// A failure report names the check that found the failure as two numbers,
// the side and the operation:
//   0001:0001 the end-of-input test      0002:0001 the opening signature
//   0001:0002 reading a line             0002:0002 a diagnostic's file record
//                                        0002:0003 a summary message
//                                        0002:0004 a diagnostic message
//                                        0002:0005 the end marker
//                                        0002:0006 the last write-out of a
//                                                  complete run
#pragma once

#include "stream/io_state.h"

#include <cstdint>

inline constexpr std::uint32_t SiteAtEndOfInput = 0x0001'0001;
inline constexpr std::uint32_t SiteReadInputLine = 0x0001'0002;
inline constexpr std::uint32_t SiteSignature = 0x0002'0001;
inline constexpr std::uint32_t SiteFileRecord = 0x0002'0002;
inline constexpr std::uint32_t SiteSummaryMessage = 0x0002'0003;
inline constexpr std::uint32_t SiteDiagnosticMessage = 0x0002'0004;
inline constexpr std::uint32_t SiteEndMarker = 0x0002'0005;
inline constexpr std::uint32_t SiteFinalWriteOut = 0x0002'0006;

inline constexpr int BreakExitStatus = 255;

// Ends the run through the termination sequence after an interrupt or a
// failed read or write; site names the check that found it.
[[noreturn]] void StopRun(std::uint32_t site);

// The sandbox could not be set up and the run did not start. It lies above
// the system's error numbers (at most 133), the codes 150 to 181 and the
// shell's 128 + signal, so it cannot be taken for any of them.
inline constexpr int SandboxExitStatus = 200;

// Ends the run at once if a read or write has failed or an interrupt has been
// requested; otherwise does nothing. It follows every read and every unit
// written, so the test itself is inline and the stop is not.
inline void CheckIo(std::uint32_t site)
{
	if (IoStopped())
		StopRun(site);
}

// Ends a complete run: writes out the rest of the stream and exits with 0, or
// with the failure's code if those last bytes could not be written.
[[noreturn]] void FinishRun();
