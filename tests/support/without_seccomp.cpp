// SPDX-License-Identifier: MIT
// Runs a program on a kernel that, as far as the program can tell, has no
// seccomp: seccomp(2) fails with ENOSYS and prctl(PR_SET_SECCOMP) with EINVAL,
// as they do where the kernel was built without it. Everything else is
// allowed.
//
//   without_seccomp PROGRAM [ARG...]
#include "sandbox/seccomp_program.h"

#include <cerrno>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using namespace seccomp_program;

static constexpr auto NoSeccomp = Program(OnlyThisArchitecture(), FailCall(SYS_seccomp, ENOSYS),
                                          // prctl(PR_SET_SECCOMP, ...) fails; every other prctl runs.
                                          std::array<sock_filter, 5>{
                                              Jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_prctl, 0, 4),
                                              Load(ArgumentAt(0)),
                                              Jump(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1),
                                              Return(SECCOMP_RET_ERRNO | EINVAL),
                                              Return(Allow),
                                          },
                                          Otherwise(Allow));

int main(int argc, char **argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: without_seccomp PROGRAM [ARG...]\n");
		return 2;
	}
	if (!InstallSyscallFilter(NoSeccomp.data(), NoSeccomp.size())) {
		std::fprintf(stderr, "without_seccomp: cannot set up the filter\n");
		return 2;
	}
	execv(argv[1], argv + 1);
	std::perror("without_seccomp: execv");
	return 127;
}
