// SPDX-License-Identifier: MIT
// The explainer's confinement: once its input is open and its converter
// ready, it may only read and write the descriptors it has and exit. Any
// other system call kills the process with SIGSYS.
#include "explain/sandbox.h"

#include "explain/explain_output.h"
#include "sandbox/seccomp_program.h"

using namespace seccomp_program;

// The whole policy. Once confined only the standard streams and the input are
// open, and nothing can open another, so read and write need no test of
// their descriptor.
// clang-format off
static constexpr auto ExplainerPolicy = Program(
    OnlyThisArchitecture(),
    // Reading the assembler's output: standard input or the file named.
    AllowCall(SYS_read),
    // The explanation on standard output, a failure's message on standard error.
    AllowCall(SYS_write),
    // Ending the process.
    AllowCall(SYS_exit_group), AllowCall(SYS_exit),
    // Anything else.
    Otherwise(Kill));
// clang-format on

// An explainer that cannot confine itself does not run: it has written
// nothing yet, and says why as in any other trouble.
void EnterExplainSandbox(int inputFd)
{
	CloseInheritedDescriptors(inputFd);
	if (!InstallSyscallFilter(ExplainerPolicy.data(), ExplainerPolicy.size()))
		FailExplanation("cannot confine itself with seccomp; not started");
}
