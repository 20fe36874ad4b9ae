// Runs a program on a kernel that, as far as the program can tell, has no
// seccomp: seccomp(2) fails with ENOSYS and prctl(PR_SET_SECCOMP) with EINVAL,
// as they do where the kernel was built without it. Everything else is
// allowed.
//
//   without_seccomp PROGRAM [ARG...]
#include <cerrno>
#include <cstdio>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: without_seccomp PROGRAM [ARG...]\n");
		return 2;
	}
	scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
	if (ctx == nullptr || seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(seccomp), 0) != 0 ||
	    seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1,
	                     SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) != 0 ||
	    seccomp_load(ctx) != 0) {
		std::fprintf(stderr, "without_seccomp: cannot set up the filter\n");
		return 2;
	}
	seccomp_release(ctx);
	execv(argv[1], argv + 1);
	std::perror("without_seccomp: execv");
	return 127;
}
