#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures asmfilter against the floor of its I/O: a plain copy of the same
input with dd bs=128, file to file, runs alternating, on two logs: the mixed
session log and a log made almost wholly of diagnostic lines, whose stream is
about as long as the input. Also reports peak resident memory, heap
allocations and instructions per input byte."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

from measure import fail

TARGET_RATIO = {"mixed": 1.10, "diagnostics": 1.03}
TARGET_INSTRUCTIONS_PER_BYTE = 10
TARGET_PEAK_KB = 1500
TARGET_PEAK_SPREAD_KB = 64


def need(tool):
    if shutil.which(tool) is None:
        fail(f"{tool} is not installed")


def timed(command, stdin_path, stdout_path):
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        result = subprocess.run(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
    if result.returncode != 0:
        fail(f"{command[0]} ended with {result.returncode}: {result.stderr.decode(errors='replace')}")
    return elapsed


def wall_time(filter_path, log, work, runs):
    out = os.path.join(work, "out.bin")
    copy = os.path.join(work, "copy.bin")
    dd = ["dd", "bs=128", f"if={log}", f"of={copy}", "status=none"]
    timed([filter_path], log, out)  # warm the page cache and the binary
    timed(dd, "/dev/null", "/dev/null")
    ours, floor = [], []
    for _ in range(runs):
        ours.append(timed([filter_path], log, out))
        floor.append(timed(dd, "/dev/null", "/dev/null"))
    return statistics.median(ours), statistics.median(floor)


def peak_kb(filter_path, log, work, runs=9):
    """The median peak resident set of several runs: the same input gives
    peaks some hundred KB apart from run to run (where the loader and the C
    library land), which says nothing about memory that grows with input."""
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", filter_path], stdin=open(log, "rb"),
                                stdout=open(os.path.join(work, "out.bin"), "wb"), stderr=subprocess.PIPE, text=True)
        peaks.append(int(result.stderr.strip().splitlines()[-1]))
    return int(statistics.median(peaks))


def heap_allocations(filter_path, log, work):
    result = subprocess.run(["valgrind", "--tool=memcheck", filter_path], stdin=open(log, "rb"),
                            stdout=open(os.path.join(work, "out.bin"), "wb"), stderr=subprocess.PIPE, text=True)
    match = re.search(r"total heap usage: ([\d,]+) allocs, [\d,]+ frees, ([\d,]+) bytes", result.stderr)
    if result.returncode != 0 or not match:
        fail("no heap summary from valgrind:\n" + result.stderr)
    return int(match.group(1).replace(",", "")), int(match.group(2).replace(",", ""))


def instructions(filter_path, log, work):
    out_file = os.path.join(work, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}", filter_path],
                            stdin=open(log, "rb"), stdout=open(os.path.join(work, "out.bin"), "wb"),
                            stderr=subprocess.PIPE, text=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    if result.returncode != 0 or not match:
        fail("no instruction count from callgrind:\n" + result.stderr)
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("filter", help="the asmfilter binary to measure")
    parser.add_argument("work", help="folder for the logs and outputs")
    parser.add_argument("--runs", type=int, default=15, help="timed runs of each program (default 15)")
    parser.add_argument("--under-valgrind", metavar="FILTER",
                        help="the same filter built without the sandbox, for the counts under valgrind, whose "
                             "own system calls the sandbox would refuse (default: the filter measured)")
    args = parser.parse_args()
    if args.runs < 1:
        fail("--runs must be at least 1")
    counted = args.under_valgrind or args.filter
    for program in (args.filter, counted):
        if not os.access(program, os.X_OK):
            fail(f"{program} is not an executable program")
    for tool in ("dd", "valgrind", "/usr/bin/time"):
        need(tool)
    os.makedirs(args.work, exist_ok=True)

    here = os.path.dirname(os.path.abspath(__file__))
    logs = {}
    # The mixed log keeps the name decode_bench.py reads it by.
    for form, name, extra in (("mixed", "session", []), ("diagnostics", "diagnostics", ["--diagnostics"])):
        for size in ("1k", "1m", "64m"):
            logs[form, size] = os.path.join(args.work, f"{name}-{size}.log")
            if not os.path.exists(logs[form, size]):
                subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), size, logs[form, size]] + extra,
                               check=True)
    empty = os.path.join(args.work, "empty.log")
    open(empty, "wb").close()

    rows = []
    ratios = {}
    for form in ("mixed", "diagnostics"):
        ours, floor = wall_time(args.filter, logs[form, "64m"], args.work, args.runs)
        ratios[form] = ours / floor
        rows.append((f"wall time, 64 MiB {form} log (median of {args.runs})",
                     f"asmfilter {ours:.3f} s, dd bs=128 {floor:.3f} s", f"ratio {ratios[form]:.3f}",
                     ratios[form] <= TARGET_RATIO[form]))
    for form in ("mixed", "diagnostics"):
        per_byte = instructions(counted, logs[form, "1m"], args.work) / os.path.getsize(logs[form, "1m"])
        rows.append((f"instructions per input byte, 1 MiB {form} log", f"{per_byte:.1f}", "",
                     per_byte <= TARGET_INSTRUCTIONS_PER_BYTE))
    small = peak_kb(args.filter, logs["mixed", "1k"], args.work)
    large = peak_kb(args.filter, logs["mixed", "64m"], args.work)
    rows.append(("peak resident memory, 1 KiB / 64 MiB", f"{small} KB / {large} KB", f"spread {abs(large - small)} KB",
                 max(small, large) <= TARGET_PEAK_KB and abs(large - small) <= TARGET_PEAK_SPREAD_KB))
    base_allocs, base_bytes = heap_allocations(counted, empty, args.work)
    run_allocs, run_bytes = heap_allocations(counted, logs["diagnostics", "1m"], args.work)
    rows.append(("heap allocations, empty / 1 MiB log", f"{base_allocs} ({base_bytes} B) / {run_allocs} ({run_bytes} B)",
                 "none while running" if run_allocs == base_allocs else f"{run_allocs - base_allocs} while running",
                 run_allocs == base_allocs))
    width = max(len(r[0]) for r in rows)
    for name, figures, note, ok in rows:
        print(f"{name:<{width}}  {figures}  {note}  {'ok' if ok else 'MISSED'}")
    for form, ratio in ratios.items():
        print(f"median wall-time ratio asmfilter / dd bs=128, {form} log: {ratio:.3f}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
