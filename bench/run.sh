#!/usr/bin/env bash
# The benchmark in one command: builds the release programs and measures the
# filter, then the decoder.
# Not part of the tests. Extra arguments go to bench.py (e.g. --runs 25).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind /usr/bin/time python3; do
	command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target asmfilter asmfilter-decode >/dev/null
python3 bench/bench.py build/release/asmfilter build/bench "$@"
python3 bench/decode_bench.py build/release build/bench
