// SPDX-License-Identifier: MIT
// The system for running programs: pipes, and processes that run
// in a process group (POSIX) or a job (Windows) of their own, so that a
// build is stopped whole. One file per platform provides them, chosen by the
// build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An end of a pipe: a descriptor on POSIX, a HANDLE on Windows.
using PipeEnd = long long;
inline constexpr PipeEnd NoPipe = -1;

// Makes a pipe whose ends are not inherited by processes started later
// (StartProcess hands a child only the ends it is given). False with the
// system's words in error.
bool MakePipe(PipeEnd &readEnd, PipeEnd &writeEnd, std::string &error);

// Reads at most n bytes: the number read, 0 once every writer has closed
// the pipe, or -1 when the read fails.
long ReadPipe(PipeEnd end, char *bytes, size_t n);

// Writes all n bytes; false when the pipe's reader has gone or the write
// fails.
bool WritePipe(PipeEnd end, const char *bytes, size_t n);

// Closes an end, and sets it to NoPipe; NoPipe is left alone.
void ClosePipe(PipeEnd &end);

// Opens (or makes, or empties) the file at path (UTF-8) for a process's
// output, as an end that StartProcess takes: not inherited but by the
// process it is given to. NoPipe with the system's words in error when it
// cannot.
PipeEnd OpenOutputFile(const std::string &path, std::string &error);

struct Process;

// Starts argv[0] with its arguments as given, with no shell: found on PATH
// when it names no folder, otherwise from folder, which it runs in. Its
// standard input is input (NoPipe: the null device), its standard output and
// error output and errors. The process and everything it starts form a group
// of their own (on Windows a job, which a process that asks to may leave: a
// kept DOSBox's keeper, which outlives the build). Null when it cannot be
// started, with the reason in error.
Process *StartProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                      PipeEnd output, PipeEnd errors, std::string &error);

// Ends the process and every process of its group at once. May be called
// from another thread than the one that waits, until EndProcess.
void StopProcess(Process *process);

// Waits until the process itself has ended; it is not yet forgotten, so that
// StopProcess may still be called. Gives its exit status (0 to 255), or the
// number of the signal that ended it, negated.
int WaitForProcess(Process *process);

// Asks the process and its group to end, so that they can clean up first:
// SIGTERM to the group on POSIX; on Windows, where no signal asks, the
// request that a program of ours listens for (ListenForEndRequest). False
// when the process cannot be asked (on Windows, one that does not listen):
// the caller stops it.
bool AskProcessToEnd(Process *process);

// Waits at most milliseconds for the process itself to end, as
// WaitForProcess does: true with its status, false when it still runs.
bool WaitForProcessFor(Process *process, long milliseconds, int &status);

// Ends what is left of the process's group (a process it started that still
// runs) and forgets the process. Comes after WaitForProcess.
void EndProcess(Process *process);

// Has the builds stopped whenever the server ends, however it ends. Called
// first in main, before any other thread starts: on POSIX SIGTERM, SIGINT and
// SIGHUP (also sent when the server's parent, the editor, dies) call stop,
// then AskLeftoversToEnd and EndLeftovers, and then end the server as the
// signal does; the server
// also becomes the parent of every process a build leaves behind, so that
// EndLeftovers reaches a process that left the build's group. On Windows the
// job object ends a build whole with the server, and this puts the server's
// process number in the environment the builds inherit (ServerVariable), so
// that a keeper that left the build's job ends with the server.
void WatchOverBuilds(void (*stop)());

// The environment variable that holds the language server's process number
// on Windows, for a kept DOSBox's keeper started by one of its builds.
inline constexpr char ServerVariable[] = "ASMFILTER_LSP_PID";

// How long a build is given to end, once asked, before it is stopped: long
// enough for the runner to stop a DOSBox that does not listen (5 s) and
// clean up after it.
inline constexpr long BuildGraceMilliseconds = 10000;

// Asks every process the builds left running to end (SIGTERM to it and its
// group), and waits at most milliseconds until they have; none is reaped.
// On Windows, where a build's job ends it whole, each build's own process
// that listens is asked (AskProcessToEnd) and waited for.
void AskLeftoversToEnd(long milliseconds);

// Ends every process the builds left running, and waits (a few seconds at
// most) until they are gone; none of a build may be running any more but as
// one of them.
void EndLeftovers();

// Ends what a build left running, as EndLeftovers does, but spares a
// process a build started with StartDetachedProcess (the runner's keeper of
// a kept DOSBox, which outlives the build and ends with its idle limit or
// the server's end, EndLeftovers).
void EndBuildLeftovers();

// Ends every process the builds left running, as EndBuildLeftovers does
// (one started detached spared), but waits for none that has ended: a
// build's own process, ended and not yet forgotten, keeps its number until
// EndProcess.
void StopLeftovers();

// Ends the server at once with status, whatever its other threads are doing:
// they are ended with it, and nothing the C library holds is written out (the
// server writes its output as it goes).
[[noreturn]] void EndServer(int status);

// The folder that holds the running program, as an absolute path; empty
// when the system does not say.
std::string ProgramFolder();

// True when path names a file that can be run.
bool IsProgramFile(const std::string &path);

// What the system adds to a program's name: "" on POSIX, ".exe" on Windows.
const char *ProgramSuffix();

// The program's own standard error, as an end to hand a child (StartProcess's
// errors), so that what the child says there reaches the same place.
PipeEnd StandardErrorEnd();

// Asks the process and its group to end, as an interrupt does: on POSIX the
// signal is sent to the whole group (it may be handled, so that a program
// cleans up); on Windows a process that listens is asked as AskProcessToEnd
// asks, and any other's job is ended with status 128 + signal. Safe in a
// signal handler on POSIX.
void SignalProcess(Process *process, int signal);

// Windows only, where no signal asks a program to end: has asked called, on
// a thread of its own, once the program that started this one through
// StartProcess asks it to end (AskProcessToEnd, SignalProcess,
// AskLeftoversToEnd); from then on this one can be asked. Nothing when it
// was not started so. (On POSIX the request is SIGTERM, or the signal, which
// the program handles itself.)
void ListenForEndRequest(void (*asked)());

// Starts a process as StartProcess does (its own group or job, its standard
// handles as given), which also ends when the program that started it ends,
// however that ends: the process alone on POSIX (its parent's death kills
// it), the whole job on Windows (the job ends with its last handle). It is
// handed no descriptor but its standard three. For a program of one thread
// (POSIX forks it). Null with the reason in error when it cannot start.
Process *StartBoundProcess(const std::vector<std::string> &argv, const std::string &folder, PipeEnd input,
                           PipeEnd output, PipeEnd errors, std::string &error);

// Starts argv[0] (a path) apart from the program that starts it, to outlive
// it: in a session of its own on POSIX, out of the starter's job on Windows
// where that job allows breaking away (inside it where it does not), with no
// console. Its standard handles are the null device (none on Windows); it
// runs in folder, and is handed the ends in handed: on POSIX as descriptors
// 3, 4, ... in order, on Windows as inherited handles of the same numbers
// (the only ones it inherits). On POSIX it is marked as started detached,
// so that EndBuildLeftovers and StopLeftovers spare it.
// False with the reason in error when it cannot start.
bool StartDetachedProcess(const std::vector<std::string> &argv, const std::string &folder,
                          const std::vector<PipeEnd> &handed, std::string &error);

// Stops the process and its group where they are, until ResumeProcess:
// SIGSTOP to the group on POSIX, every thread of the process suspended on
// Windows.
void PauseProcess(Process *process);

// Lets a process that PauseProcess stopped go on.
void ResumeProcess(Process *process);

// An end that becomes ready once the process itself has ended, to wait for
// with others: on POSIX a descriptor that poll finds readable, on Windows a
// handle that WaitForMultipleObjects finds signalled. NoPipe when the system
// has none (the caller then looks now and then with WaitForProcessFor). It
// belongs to the process, and goes with EndProcess.
PipeEnd ProcessEndWatch(Process *process);
