// SPDX-License-Identifier: MIT
// asmfilter-decode -- COMMAND: the decoder runs the build itself, shows the
// messages of what it writes, passes its standard error on and ends with its
// status when it failed; the command ends with the decoder.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

static const std::string Decoder = ASMFILTER_DECODE_PATH;
static const std::string Filter = ASMFILTER_PATH;

static const std::string Log = "Assembliere A.ASM\r\nA.ASM : Fehler in Zeile 3 : eins\r\n";
static const std::string Clean = "Assembliere A.ASM\r\nAssemblierzeit: 1 s\r\n";

// A shell command that writes text to standard output as it stands.
static std::string Printing(const std::string &text)
{
	return "printf '%s' '" + text + "'";
}

static RunResult DecodeCommand(const std::vector<std::string> &options, const std::string &script)
{
	RunOptions run;
	run.Args = options;
	run.Args.insert(run.Args.end(), {"--", "sh", "-c", script});
	return RunProgram(Decoder, run);
}

struct CommandCase {
	const char *Name;
	std::vector<std::string> Options;
	std::string Script;
	std::string Output;
	std::string Errors;
	int ExitStatus;
};

TEST(DecodeCommand, Table)
{
	std::string logFile = WriteTempFile(Log);
	const CommandCase cases[] = {
	    {"messages and status 0", {}, Printing(Log), "A.ASM:3: error: Fehler : eins\n", "", 0},
	    {"an error message and --fail-on",
	     {"--fail-on", "error"},
	     Printing(Log),
	     "A.ASM:3: error: Fehler : eins\n",
	     "",
	     4},
	    {"a clean log and status 3: the command's status, whatever --fail-on says",
	     {"--fail-on", "error"},
	     Printing(Clean) + "; exit 3",
	     "A.ASM:1:1: note: Assemblierzeit: 1 s\n",
	     "asmfilter-decode: the command 'sh' ended with status 3\n",
	     3},
	    {"messages, then a failure: the messages first",
	     {"--no-summary"},
	     Printing(Log) + "; exit 1",
	     "A.ASM:3: error: Fehler : eins\n",
	     "asmfilter-decode: the command 'sh' ended with status 1\n",
	     1},
	    {"killed by a signal",
	     {},
	     Printing(Log) + "; kill -9 $$",
	     "A.ASM:3: error: Fehler : eins\n",
	     "asmfilter-decode: the command 'sh' was ended by signal 9 (status 137)\n",
	     137},
	    {"standard error passed on",
	     {},
	     Printing(Log) + "; echo 'Bad command' >&2",
	     "A.ASM:3: error: Fehler : eins\n",
	     "Bad command\n",
	     0},
	    {"the command runs unconfined: it starts before the decoder confines itself",
	     {},
	     "grep '^Seccomp:' /proc/$$/status >&2; " + Printing(Log),
	     "A.ASM:3: error: Fehler : eins\n",
	     "Seccomp:\t0\n",
	     0},
	    {"a command that writes the filter's stream",
	     {},
	     "exec '" + Filter + "' < '" + logFile + "'",
	     "A.ASM:3: error: Fehler : eins\n",
	     "",
	     0},
	    {"a Ctrl-Z in the log: the command's output is read to its end, and it ends well",
	     {},
	     Printing(Log + "\x1a") + "; head -c 300000 /dev/zero && echo written >&2",
	     "A.ASM:3: error: Fehler : eins\n",
	     "written\n",
	     0},
	};
	for (const CommandCase &c : cases) {
		RunResult r = DecodeCommand(c.Options, c.Script);
		EXPECT_EQ(r.Output, c.Output) << c.Name;
		EXPECT_EQ(WithoutLostNames(r.Errors), c.Errors) << c.Name;
		EXPECT_EQ(r.ExitStatus, c.ExitStatus) << c.Name;
	}
	unlink(logFile.c_str());
}

TEST(DecodeCommand, MissingCommand)
{
	for (const std::vector<std::string> &form :
	     {std::vector<std::string>{}, {"--fail-on", "error"}, {"--sarif"}, {"--github"}}) {
		RunOptions run;
		run.Args = form;
		run.Args.insert(run.Args.end(), {"--", "asmfilter-no-such-command", "MAIN.ASM"});
		RunResult r = RunProgram(Decoder, run);
		EXPECT_EQ(r.ExitStatus, 127);
		EXPECT_EQ(
		    r.Errors,
		    "asmfilter-decode: cannot run 'asmfilter-no-such-command': No such file or directory\n");
		if (!form.empty() && form[0] == "--sarif") {
			EXPECT_NE(r.Output.find("\"executionSuccessful\":false"), std::string::npos)
			    << r.Output;
		}
	}
}

TEST(DecodeCommand, UsageErrors)
{
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"--"}, {"log.txt", "--", "sh"}, {"--fail-on", "error", "--"}}) {
		RunOptions run;
		run.Args = args;
		RunResult r = RunProgram(Decoder, run);
		EXPECT_EQ(r.ExitStatus, 2);
		EXPECT_EQ(r.Output, "");
		EXPECT_NE(r.Errors.find("(see asmfilter-decode --help)"), std::string::npos) << r.Errors;
	}
}

// A slow writer: each message is out as its line ends, while the command
// still runs; the command goes on only once the test has seen the first.
TEST(DecodeCommand, SlowWriter)
{
	char folder[] = "/tmp/asmfilter-command-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string go = std::string(folder) + "/go";
	RunOptions run;
	run.Out = OutputKind::Pipe;
	run.Args = {"--", "sh", "-c",
	            Printing(Log) + "; while [ ! -e '" + go + "' ]; do sleep 0.01; done; " +
	                Printing("A.ASM : Warnung in Zeile 4 : zwei\r\n")};
	Child child = Spawn(Decoder, run);
	std::string all;
	EXPECT_TRUE(ReadUntil(child.OutputFd, "eins\n", all)) << all;
	EXPECT_EQ(all.find("zwei"), std::string::npos);
	close(open(go.c_str(), O_CREAT | O_WRONLY, 0600));
	EXPECT_TRUE(ReadUntil(child.OutputFd, "zwei\n", all)) << all;
	RunResult r = Finish(child, run);
	EXPECT_EQ(r.ExitStatus, 0);
	unlink(go.c_str());
	rmdir(folder);
}

// Whether the process numbered pid has gone (or is a zombie no one waits
// for), waited for as long as it takes the system to end it.
static bool Gone(pid_t pid)
{
	for (int k = 0; k < 2000; ++k) {
		if (kill(pid, 0) != 0)
			return true;
		char path[64];
		std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
		std::string stat = ReadFile(path);
		size_t close = stat.rfind(')');
		if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
			return true;
		usleep(10000);
	}
	return false;
}

// The command ends with the decoder: an interrupt is passed on to it, and a
// closed output ends it; it writes its number first.
TEST(DecodeCommand, EndsWithTheDecoder)
{
	for (bool interrupt : {true, false}) {
		std::string pidFile = WriteTempFile("");
		RunOptions run;
		run.Out = interrupt ? OutputKind::Pipe : OutputKind::ClosedPipe;
		run.Args = {"--", "sh", "-c",
		            "echo $$ > '" + pidFile + "'; " + Printing(Log) +
		                "; while :; do sleep 0.01; done"};
		Child child = Spawn(Decoder, run);
		if (interrupt) {
			std::string all;
			EXPECT_TRUE(ReadUntil(child.OutputFd, "eins\n", all)) << all;
			kill(child.Pid, SIGINT);
		}
		RunResult r = Finish(child, run);
		if (interrupt) {
			EXPECT_EQ(r.Signal, SIGINT);
		} else {
			EXPECT_EQ(r.ExitStatus, 2);
			EXPECT_NE(r.Errors.find("cannot write"), std::string::npos) << r.Errors;
		}
		pid_t pid = static_cast<pid_t>(std::atol(ReadFile(pidFile).c_str()));
		ASSERT_GT(pid, 0) << (interrupt ? "interrupt" : "closed output");
		EXPECT_TRUE(Gone(pid)) << (interrupt ? "interrupt" : "closed output");
		unlink(pidFile.c_str());
	}
}
