#!/usr/bin/env bash
# The benchmark in one command: builds the release filter and measures it.
# Not part of the tests. Extra arguments go to bench.py (e.g. --runs 25).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind /usr/bin/time python3; do
	command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target asmfilter >/dev/null
python3 bench/bench.py build/release/asmfilter build/bench "$@"
