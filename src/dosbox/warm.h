// SPDX-License-Identifier: MIT
// A DOSBox kept warm between builds. After a build a keeper (a process of
// the runner's own, apart from the build) keeps the project's DOSBox waiting,
// stopped, in a batch loop on a drive of its own; later builds with the same
// project folder, drives, configuration and DOSBox hand it their program and
// skip DOSBox's start-up. The runner and the keeper speak through a socket in
// a folder only the user can open (POSIX) or a named pipe only the user can
// open (Windows). A build that cannot use a kept DOSBox (it
// is busy, broken, or the folder is not the user's alone) runs cold, as if
// none were kept.
#pragma once

#include "dosbox/dos_run.h"
#include "dosbox/run_files.h"

#include <chrono>
#include <string>
#include <vector>

struct WarmSettings {
	std::vector<std::string> DosBox; // DOSBox and its platform's arguments
	long TimeLimit = 0;              // seconds from the program's start; 0: none
	long StartLimit = 0;             // seconds until the program starts; 0: none
	long IdleLimit = 600;            // seconds the keeper waits for a build
};

// How a warm build went.
enum class WarmOutcome {
	Ran,     // result says how the program ended
	Cold,    // nothing was run and nothing handed on: the build runs cold
	Refused, // as Cold, and the user is told why: the private folder is not theirs alone
};

// Runs the plan's program in the project's kept DOSBox, and keeps one when
// none waits. On Ran, folder is where DOSBox's own output is (for its last
// words). On Cold, why says why (for the curious; the build says nothing).
WarmOutcome RunWarm(const WarmSettings &settings, const RunPlan &plan, LogReader &reader,
                    DosRunResult &result, std::string &folder, std::string &why);

// Ends every kept DOSBox of the project folder root, and waits until each is
// gone; false with the reason in error when the private folder is refused.
bool StopKeepers(const std::string &root, std::string &error);

// The keeper itself, started by RunWarm with "--keeper" and its arguments;
// gives its status.
int KeeperMain(const std::vector<std::string> &args);

// The files of the kept DOSBox's own drive and its settings (warm_files.cpp).

// WAIT.COM (src/dosbox/warm_wait.asm, built with nasm).
extern const unsigned char WaitCom[];
extern const size_t WaitComSize;

// LEVEL.COM (src/dosbox/warm_level.asm, built with nasm).
extern const unsigned char LevelCom[];
extern const size_t LevelComSize;

// The size of WAIT.COM's control file, and its bytes' meanings.
inline constexpr size_t ControlSize = 13;
inline constexpr char ControlWaiting = 'R';
inline constexpr char ControlGo = 'G';

// How long DOSBox halts in WAIT.COM before the keeper stops it: longer than
// one round of DOSBox's automatic cycles (a quarter of a second), so that
// the round in which DOSBox is stopped saw it halted, not busy, and the
// stopped time does not cut its speed.
inline constexpr long SettleMilliseconds = 300;

// How long a kept DOSBox may take to come back to wait after a build before
// it is taken to hang.
inline constexpr long HungSeconds = 10;

// Whether a keeper's DOSBox is stopped, and what tells when to stop it.
struct Settling {
	bool Paused = false;                           // DOSBox is stopped (suspended)
	std::chrono::steady_clock::time_point Done;    // when the last build's program ended
	std::chrono::steady_clock::time_point Waiting; // when DOSBox was first seen waiting since; 0: not yet
};

struct Process;

// Stops a kept DOSBox that runs (PauseProcess) once WAIT.COM, on the folder
// drive, has waited SettleMilliseconds, or once it has not come back to
// wait within HungSeconds of the build's end (which the next build finds
// out); true while DOSBox still runs.
bool PauseWhenSettled(Settling &settling, const std::string &drive, Process *dosbox);

// The loop DOSBox runs: WAIT.COM, then the build's batch file, which starts
// the loop again.
std::string LoopBatch(char own);

// The build's batch file: every drive read afresh from the host, the program
// with its output in its own log, its errorlevel in a file of its own, then
// the loop again.
std::string JobBatch(const RunPlan &plan, unsigned long number);

// The names of a build's log and errorlevel files.
std::string JobLogName(unsigned long number);
std::string JobLevelName(unsigned long number);

// DOSBox's settings for a kept DOSBox: those of a cold run, with the loop
// in place of the batch file; drive is the folder of its own drive.
std::string KeptConf(const std::string &drive, const RunPlan &plan);

// The control file's bytes 0-8 that hand DOSBox a build: G, the host's
// clock (BIOS ticks since midnight) and date.
std::string GoRecord();

// The key of a kept DOSBox: what makes two builds share one.
std::string KeeperKey(const RunPlan &plan, const std::vector<std::string> &dosbox);

// Writes bytes into a file, whole; false when it cannot.
bool PutWarmFile(const std::string &path, const std::string &bytes);

// The control file's bytes in the folder drive, or fewer when it cannot be
// read.
std::string ReadControl(const std::string &drive);

// Writes a new keeper's files into its folder (made, with its "drive"
// folder): the drive's programs and batch files, DOSBox's settings and the
// project folder's name; false when one cannot be written.
bool WriteKeptFiles(const std::string &folder, const RunPlan &plan);

// The runner's side of a warm build (warm_follow.cpp).

// The keeper as the runner hears it during a build: a socket on POSIX, a
// named pipe on Windows.
class KeeperLine
{
      public:
	virtual ~KeeperLine() = default;
	// True when the keeper said something, or has gone.
	virtual bool Spoke() = 0;
	// What the keeper said; empty when it has gone.
	virtual std::string Receive() = 0;
	// Tells the keeper the program has ended and DOSBox may be kept.
	virtual void Done() = 0;
	// Lets the keeper go (it ends DOSBox unless Done came first).
	virtual void Close() = 0;
};

// Hands build number to the kept DOSBox that waits (its batch file, then the
// control record) and follows its log until the program ends, the time
// limit passes, DOSBox ends, or an interrupt comes; launched is when the
// runner asked for the build. Cold when nothing of the build ran (why says
// why). The line is closed but when DOSBox ended during the build: the
// keeper then keeps its last words until the runner has gone.
WarmOutcome FollowWarmBuild(const WarmSettings &settings, const RunPlan &plan, const std::string &drive,
                            unsigned long number, std::chrono::steady_clock::time_point launched,
                            KeeperLine &line, LogReader &reader, DosRunResult &result, std::string &why);
