#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures asmfilter-decode: decoding speed on the benchmark's stream (lines
form, file to file) and peak resident memory on 1 GiB of input, against the
peak on an empty stream. Not a test."""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

from measure import fail, programs, report

TARGET_MB_PER_S = 200
TARGET_PEAK_ABOVE_EMPTY_KB = 2048
GIB = 1 << 30
SIGNATURE = b"BI#PIP#OK\x00"
END_MARKER = b"\x7f"


def run(command, stdin_path, stdout_path):
    """Wall time and processor time (user and system) of one run."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        result = subprocess.run(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        fail(f"{command[0]} ended with {result.returncode}: {result.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return elapsed, cpu


def peak_kb(decoder, pieces, expected_status):
    """Peak resident memory of the decoder fed the bytes of pieces() through a pipe."""
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", decoder], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for piece in pieces():
            process.stdin.write(piece)
    except BrokenPipeError:
        pass  # the decoder stopped reading at a broken rule
    try:
        process.stdin.close()
    except BrokenPipeError:
        pass
    errors = process.stderr.read().decode(errors="replace")
    status = process.wait()
    if status != expected_status:
        fail(f"the decoder ended with {status}, not {expected_status}: {errors}")
    return int(errors.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build folder holding asmfilter and asmfilter-decode")
    parser.add_argument("work", help="folder for the log, the stream and the output")
    parser.add_argument("--runs", type=int, default=9, help="timed runs (default 9)")
    args = parser.parse_args()
    if args.runs < 1:
        fail("--runs must be at least 1")
    filter_path, decoder = programs(args.build, "asmfilter", "asmfilter-decode")
    programs("/usr/bin", "time")
    os.makedirs(args.work, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    log = os.path.join(args.work, "session-64m.log")
    if not os.path.exists(log):
        subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "64m", log], check=True)
    stream = os.path.join(args.work, "session-64m.stream")
    run([filter_path], log, stream)
    out = os.path.join(args.work, "decoded.txt")

    run([decoder, stream], "/dev/null", out)  # warm the page cache and the binary
    runs = [run([decoder, stream], "/dev/null", out) for _ in range(args.runs)]
    median = statistics.median(r[0] for r in runs)
    cpu = statistics.median(r[1] for r in runs)
    size = os.path.getsize(stream)
    speed = size / median / 1e6

    records = open(stream, "rb").read()[len(SIGNATURE):-len(END_MARKER)]

    def empty():
        yield SIGNATURE + END_MARKER

    def endless_file_name():
        yield SIGNATURE + b"\x00"
        block = b"N" * (1 << 20)
        for _ in range(GIB // len(block)):
            yield block

    def gib_of_records():
        yield SIGNATURE
        sent = 0
        while sent < GIB:
            yield records
            sent += len(records)
        yield END_MARKER

    base = peak_kb(decoder, empty, 0)
    no_end = peak_kb(decoder, endless_file_name, 1)
    well_formed = peak_kb(decoder, gib_of_records, 0)
    worst = max(no_end, well_formed) - base

    rows = [
        (f"lines form, {size / 1e6:.1f} MB stream, file to file (median of {args.runs})",
         f"{median:.3f} s, {speed:.0f} MB/s (processor time {cpu:.3f} s, {size / cpu / 1e6:.0f} MB/s)",
         speed >= TARGET_MB_PER_S),
        ("peak resident memory: empty stream / 1 GiB file name without 00 / 1 GiB of records",
         f"{base} KB / {no_end} KB / {well_formed} KB (at most {worst} KB above empty)",
         worst <= TARGET_PEAK_ABOVE_EMPTY_KB),
    ]
    return report(rows)


if __name__ == "__main__":
    sys.exit(main())
