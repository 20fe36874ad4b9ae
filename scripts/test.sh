#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the test suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under
# Wine, and a short run of each fuzz target. Needs g++, CMake, CTest and
# GoogleTest; everything else (clang with libFuzzer, the clients
# the tests run, MinGW-w64 and Wine) is installed by scripts/deps.sh when it
# is missing. Every stage runs, whatever the one before it gave; a summary at
# the end says which passed and which failed, and the status is 1 when any
# failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test || { echo "scripts/deps.sh failed: the packages the tests need are missing" >&2; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-30}

step() { printf '\n==== %s\n' "$*"; }

# Each stage's name and verdict, in order, for the summary.
names=()
verdicts=()

# Runs a stage, a function, in a subshell with -e, so that its first failing
# command ends that stage alone; notes its verdict. (Not as an if's
# condition, where bash would ignore the -e.)
stage() {
	local name=$1 status
	shift
	step "$name"
	(
		set -e
		"$@"
	)
	status=$?
	names+=("$name")
	if [ "$status" -eq 0 ]; then verdicts+=(passed); else verdicts+=("FAILED (status $status)"); fi
}

preset() {
	cmake --preset "$1"
	cmake --build --preset "$1" -j "$jobs"
	ctest --preset "$1" -j "$jobs"
}

fuzz() {
	cmake --preset fuzz
	cmake --build --preset fuzz -j "$jobs"
	local work
	work=$(mktemp -d)
	# The stage's subshell ends after the function's locals have gone: the
	# folder is named in the trap itself.
	trap "rm -rf '$work'" EXIT
	local failed=0
	local targets=(filter explain text_to_int32 decoder console lsp)
	for target in "${targets[@]}"; do
		mkdir -p "$work/$target"
		# New inputs go to the scratch folder; the corpus in the tree is only read.
		build/fuzz/${target}_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 \
			-artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target" >"$work/$target.log" 2>&1 &
	done
	for target in "${targets[@]}"; do
		wait -n || failed=1
	done
	for target in "${targets[@]}"; do
		if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |.*deadly signal)' "$work/$target.log"; then
			failed=1
			echo "${target}_fuzzer found a fault:"
			tail -n 40 "$work/$target.log"
			ls "$work"/"$target"-* 2>/dev/null || true
		else
			printf '%s_fuzzer: %s\n' "$target" "$(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2 " inputs, no fault"}')"
		fi
	done
	[ "$failed" -eq 0 ] || return 1
	echo "fuzz targets: no fault found"
}

stage "test suite" preset test
stage "test suite under AddressSanitizer and UndefinedBehaviorSanitizer" preset sanitize
stage "Windows programs, cross-built with MinGW-w64, under Wine" preset windows
stage "fuzz targets, ${fuzz_seconds} s each" fuzz

step "summary"
failed=0
for k in "${!names[@]}"; do
	printf '%-66s %s\n' "${names[$k]}" "${verdicts[$k]}"
	[ "${verdicts[$k]}" = passed ] || failed=1
done
[ "$failed" -eq 0 ] || { echo "some stages failed"; exit 1; }
echo "every stage passed"
