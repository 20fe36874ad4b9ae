#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures asmfilter against the floor of its I/O: a plain copy of the same
input with dd bs=128, file to file, runs alternating, on two logs: the mixed
session log and a log made almost wholly of diagnostic lines, whose stream is
about as long as the input. Reports the medians of the wall times and of the
pairs' ratios of wall and of user time, and dd's system time against its user
time (how dear the machine's system calls are). Also reports peak resident
memory, heap allocations and instructions per input byte."""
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
TARGET_INSTRUCTIONS_PER_BYTE = 6
TARGET_PEAK_KB = 1500
TARGET_PEAK_SPREAD_KB = 64


def need(tool):
    if shutil.which(tool) is None:
        fail(f"{tool} is not installed")


def timed(command, stdin_path, stdout_path):
    """Wall, user and system seconds of one run, the last two as the kernel
    accounts them to the child."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{command[0]} ended with {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_utime, usage.ru_stime


def wall_time(filter_path, log, work, runs):
    """The filter and dd in turn, runs pairs: the medians of each one's wall
    time, of the pairs' ratios of wall and of user time, and dd's median
    system and user time."""
    out = os.path.join(work, "out.bin")
    copy = os.path.join(work, "copy.bin")
    dd = ["dd", "bs=128", f"if={log}", f"of={copy}", "status=none"]
    timed([filter_path], log, out)  # warm the page cache and the binary
    timed(dd, "/dev/null", "/dev/null")
    ours, floor, wall_ratios, user_ratios, dd_user, dd_system = [], [], [], [], [], []
    for _ in range(runs):
        wall, user, _ = timed([filter_path], log, out)
        dd_wall, dd_user_time, dd_system_time = timed(dd, "/dev/null", "/dev/null")
        ours.append(wall)
        floor.append(dd_wall)
        wall_ratios.append(wall / dd_wall)
        if dd_user_time > 0:
            user_ratios.append(user / dd_user_time)
        dd_user.append(dd_user_time)
        dd_system.append(dd_system_time)
    median = statistics.median
    return (median(ours), median(floor), median(wall_ratios), median(user_ratios) if user_ratios else 0.0,
            median(dd_user), median(dd_system))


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
        ours, floor, wall_ratio, user_ratio, dd_user, dd_system = wall_time(args.filter, logs[form, "64m"],
                                                                             args.work, args.runs)
        ratios[form] = wall_ratio
        rows.append((f"wall time, 64 MiB {form} log ({args.runs} pairs)",
                     f"asmfilter {ours:.3f} s, dd bs=128 {floor:.3f} s (medians)",
                     f"ratio {wall_ratio:.3f}, user-time ratio {user_ratio:.2f} (medians of the pairs); "
                     f"dd user {dd_user:.2f} s, system {dd_system:.2f} s",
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
        print(f"median of the pairs' wall-time ratios asmfilter / dd bs=128, {form} log: {ratio:.3f}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
