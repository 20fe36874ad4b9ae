# SPDX-License-Identifier: MIT
"""Merges gcov JSON reports of several translation units and prints line and
branch coverage per file under one source folder. A line counts as reached
when any unit reached it, a branch when any unit took it; headers are
compiled into many units, so they are merged line by line."""
import glob
import gzip
import json
import os
import sys

source_dir, report_dir = os.path.realpath(sys.argv[1]), sys.argv[2]
lines = {}     # file -> {line: reached}
branches = {}  # file -> {(line, index): taken}
for path in glob.glob(os.path.join(report_dir, "*", "*.gcov.json.gz")):
    with gzip.open(path, "rt") as handle:
        report = json.load(handle)
    for entry in report["files"]:
        name = os.path.realpath(os.path.join(report.get("current_working_directory", ""), entry["file"]))
        if not name.startswith(source_dir + os.sep):
            continue
        name = os.path.relpath(name, source_dir)
        file_lines = lines.setdefault(name, {})
        file_branches = branches.setdefault(name, {})
        for line in entry["lines"]:
            number = line["line_number"]
            file_lines[number] = file_lines.get(number, False) or line["count"] > 0
            for index, branch in enumerate(line.get("branches", [])):
                if branch.get("throw"):
                    continue
                key = (number, index)
                file_branches[key] = file_branches.get(key, False) or branch["count"] > 0

total = [0, 0, 0, 0]
print(f"{'file (src/)':<34} {'lines':>16} {'branches taken':>18}")
missed = []
for name in sorted(lines):
    l_all, l_hit = len(lines[name]), sum(lines[name].values())
    b_all, b_hit = len(branches[name]), sum(branches[name].values())
    total = [total[0] + l_all, total[1] + l_hit, total[2] + b_all, total[3] + b_hit]
    branch_text = f"{100 * b_hit / b_all:6.1f}% of {b_all:5d}" if b_all else f"{'no branches':>18}"
    print(f"{name:<34} {100 * l_hit / l_all:5.1f}% of {l_all:5d}  {branch_text}")
    for number in sorted(n for n, reached in lines[name].items() if not reached):
        missed.append(f"{name}:{number}: line not reached")
    for (number, index) in sorted(k for k, taken in branches[name].items() if not taken):
        missed.append(f"{name}:{number}: branch {index} not taken")
print(f"{'total':<34} {100 * total[1] / total[0]:5.1f}% of {total[0]:5d}  "
      f"{100 * total[3] / max(total[2], 1):6.1f}% of {total[2]:5d}")
with open(os.path.join(report_dir, "missed.txt"), "w") as handle:
    handle.write("\n".join(missed) + "\n")
print(f"lines and branches not reached: {os.path.join(report_dir, 'missed.txt')}")
