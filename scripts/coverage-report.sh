#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints line and branch coverage of each file under src/ from the gcov
# counts in a build tree, and the totals. Lines and branches not reached are
# listed in BUILD/coverage-report/missed.txt.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
out="$build/coverage-report"
rm -rf "$out"
mkdir -p "$out"

mapfile -t counts < <(find "$build" -name '*.gcda' -path '*/src/*' | sort)
if [ "${#counts[@]}" -eq 0 ]; then
	echo "no coverage counts under $build: run the tests of the coverage build first" >&2
	exit 1
fi
unit=0
for gcda in "${counts[@]}"; do
	unit=$((unit + 1))
	mkdir "$out/$unit"
	(cd "$out/$unit" && gcov --json-format -b -o "$(dirname "$gcda")" "$gcda" >/dev/null 2>&1)
done
python3 "$source/scripts/coverage_summary.py" "$source/src" "$out"
