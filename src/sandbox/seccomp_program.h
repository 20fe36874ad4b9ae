// SPDX-License-Identifier: MIT
// The pieces of a seccomp system-call filter, written as a fixed BPF program
// at build time. Each program's policy is one constant table put together
// from these pieces, one rule a line, and is installed with one call; no
// library compiles rules at run time.
//
// A call that no rule allows kills the process at once, and so does a call
// of another architecture than the build's. A rule that does not look at the
// call's arguments gives the kernel an answer it keeps per call number, so
// that such calls cost next to nothing once confined.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

// The architecture the build makes calls for; the only one allowed.
#if defined(__x86_64__)
inline constexpr std::uint32_t SandboxArchitecture = AUDIT_ARCH_X86_64;
// On x86-64 the calls of the x32 ABI share the architecture but carry this
// bit in their number.
inline constexpr std::uint32_t SandboxForeignCallBit = 0x40000000u;
#elif defined(__aarch64__)
inline constexpr std::uint32_t SandboxArchitecture = AUDIT_ARCH_AARCH64;
inline constexpr std::uint32_t SandboxForeignCallBit = 0;
#else
#error "the sandbox knows no architecture constant for this target; build with ASMFILTER_SANDBOX=OFF"
#endif

namespace seccomp_program
{

inline constexpr std::uint32_t Allow = SECCOMP_RET_ALLOW;
inline constexpr std::uint32_t Kill = SECCOMP_RET_KILL_PROCESS;

// Where the fields of struct seccomp_data lie; an argument's low 32 bits come
// first on a little-endian machine, and an int argument is only those.
inline constexpr std::uint32_t CallNumberAt = 0;
inline constexpr std::uint32_t ArchitectureAt = 4;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "argument offsets assume little-endian");
constexpr std::uint32_t ArgumentAt(int n)
{
	return 16 + 8 * static_cast<std::uint32_t>(n);
}

constexpr sock_filter Statement(std::uint16_t code, std::uint32_t k)
{
	return sock_filter{code, 0, 0, k};
}

constexpr sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse)
{
	return sock_filter{code, ifTrue, ifFalse, k};
}

constexpr sock_filter Load(std::uint32_t offset)
{
	return Statement(BPF_LD | BPF_W | BPF_ABS, offset);
}

constexpr sock_filter Return(std::uint32_t action)
{
	return Statement(BPF_RET | BPF_K, action);
}

// The first piece of every policy: another architecture is killed, and the
// call number is loaded for the rules that follow.
constexpr std::array<sock_filter, 6> OnlyThisArchitecture()
{
	return {
	    Load(ArchitectureAt),
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, SandboxArchitecture, 1, 0),
	    Return(Kill),
	    Load(CallNumberAt),
	    // A foreign call number (x32 on x86-64) is killed too.
	    Jump(BPF_JMP | BPF_JSET | BPF_K, SandboxForeignCallBit, 0, 1),
	    Return(Kill),
	};
}

// Allows the call whatever its arguments.
constexpr std::array<sock_filter, 2> AllowCall(long call)
{
	return {
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1),
	    Return(Allow),
	};
}

// Answers the call with an error number instead of running it.
constexpr std::array<sock_filter, 2> FailCall(long call, int error)
{
	return {
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1),
	    Return(SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
	};
}

// Allows the call when its int argument n is one of three values; with any
// other value the call is killed here, so this rule is the call's only one.
constexpr std::array<sock_filter, 7> AllowCallWithArgumentIn(long call, int n, std::uint32_t a,
                                                             std::uint32_t b, std::uint32_t c)
{
	return {
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 6),
	    Load(ArgumentAt(n)),
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, a, 3, 0),
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, b, 2, 0),
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, c, 1, 0),
	    Return(Kill),
	    Return(Allow),
	};
}

// Allows the call when, of the bits in mask, its int argument n has exactly
// those in wanted; otherwise the call is killed here, so this rule is the
// call's only one.
constexpr std::array<sock_filter, 6> AllowCallWithFlags(long call, int n, std::uint32_t mask,
                                                        std::uint32_t wanted)
{
	return {
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 5),
	    Load(ArgumentAt(n)),
	    Statement(BPF_ALU | BPF_AND | BPF_K, mask),
	    Jump(BPF_JMP | BPF_JEQ | BPF_K, wanted, 1, 0),
	    Return(Kill),
	    Return(Allow),
	};
}

// The last piece of a policy: a call that no rule allowed.
constexpr std::array<sock_filter, 1> Otherwise(std::uint32_t action)
{
	return {Return(action)};
}

// The pieces of a policy as one program, in order.
template <size_t... Sizes>
constexpr std::array<sock_filter, (Sizes + ...)> Program(const std::array<sock_filter, Sizes> &...pieces)
{
	std::array<sock_filter, (Sizes + ...)> program{};
	size_t at = 0;
	((std::copy_n(pieces.begin(), Sizes, program.begin() + static_cast<std::ptrdiff_t>(at)), at += Sizes),
	 ...);
	return program;
}

} // namespace seccomp_program

// Installs program as the process's system-call filter, for good: first the
// promise that no later exec gains privileges, then the filter itself. False
// when the kernel refuses either (one built without seccomp, or a sandbox of
// the host's own that forbids it).
bool InstallSyscallFilter(const sock_filter *program, size_t length);

// Closes every descriptor from 3 on but keep (-1 for none): a confined
// program needs only its standard streams and its input, and one it merely
// inherited must not be reachable once read and write are allowed on any.
void CloseInheritedDescriptors(int keep);
