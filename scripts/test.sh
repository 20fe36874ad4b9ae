#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the test suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under
# Wine, and a short run of each fuzz target. Needs g++, CMake, CTest and
# GoogleTest; everything else (clang with libFuzzer, the clients
# the tests run, MinGW-w64 and Wine) is installed by scripts/deps.sh when it
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-30}

step() { printf '\n==== %s\n' "$*"; }

step "test suite"
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

step "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "Windows programs, cross-built with MinGW-w64, under Wine"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"

step "fuzz targets, ${fuzz_seconds} s each"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
targets=(filter explain text_to_int32 decoder console lsp)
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
[ "$failed" -eq 0 ] || exit 1
echo "fuzz targets: no fault found"
