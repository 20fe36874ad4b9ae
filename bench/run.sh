#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark in one command: builds the release programs and measures the
# filter, then the decoder and what its name lookup costs, then the start-up
# of all three and the sandbox's cost per byte, then the language server
# against the decoder, then the decoder reading a log directly against the
# filter and the decoder in a pipeline.
# Not part of the tests. Extra arguments go to bench.py (e.g. --runs 25).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind /usr/bin/time python3; do
	command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
# Valgrind makes system calls of its own that the sandbox refuses, so the
# counts under it come from the same release build without the sandbox; that
# build is also what the sandbox's cost is measured against.
cmake --preset release -B build/release-unconfined -DASMFILTER_SANDBOX=OFF >/dev/null
cmake --build build/release-unconfined >/dev/null
# Both parts run even when the first misses a target; the status says
# whether either did.
status=0
python3 bench/bench.py build/release/asmfilter build/bench \
	--under-valgrind build/release-unconfined/asmfilter "$@" || status=1
python3 bench/decode_bench.py build/release build/bench || status=1
python3 bench/names_bench.py build/release build/bench || status=1
python3 bench/startup_bench.py build/release build/release-unconfined build/bench || status=1
python3 bench/lsp_bench.py build/release build/bench || status=1
python3 bench/console_bench.py build/release build/bench || status=1
exit "$status"
