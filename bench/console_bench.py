#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What reading the assembler's log directly costs the decoder, against the
filter and the decoder in a pipeline on the same log.

    console_bench.py BUILD WORK [--pairs N]

For the 64 MiB mixed and diagnostic-heavy benchmark logs: the processor time
(user and system) of `asmfilter-decode < LOG > OUT` against that of
`asmfilter < LOG | asmfilter-decode > OUT`, both processes summed (the shell
that runs the pipeline waits for both, and the kernel counts their time in
its own), as the median of paired ratios, run A, B, A, B, ...; and the
decoder's peak resident memory reading a 1 KiB and a 64 MiB log directly.
Not a test."""
import argparse
import os
import subprocess
import sys

from measure import fail, paired, programs, report

TARGET_RATIO = 1.10
TARGET_PEAK_KB = 4096


def peak_kb(command, stdin_path, stdout_path):
    """The peak resident memory of one run, from /usr/bin/time."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdin=stdin, stdout=stdout,
                                stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail(f"{command[0]} ended with {result.returncode}")
    return int(result.stderr.decode().strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the release build folder")
    parser.add_argument("work", help="folder for the logs and the output")
    parser.add_argument("--pairs", type=int, default=11, help="pairs of runs (default 11)")
    args = parser.parse_args()
    if args.pairs < 1:
        fail("--pairs must be at least 1")
    filter_path, decoder = programs(args.build, "asmfilter", "asmfilter-decode")
    programs("/usr/bin", "time")
    os.makedirs(args.work, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(args.work, "console-out.txt")
    rows = []
    for form, flags in (("mixed", []), ("diagnostic-heavy", ["--diagnostics"])):
        log = os.path.join(args.work, f"console-{form}-64m.log")
        if not os.path.exists(log):
            subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "64m", log, *flags],
                           check=True)
        direct = {"command": [decoder, "--no-resolve"], "stdin_path": log, "stdout_path": out}
        pipeline = {"command": ["/bin/sh", "-c", '"$0" | "$1" --no-resolve', filter_path, decoder], "stdin_path": log,
                    "stdout_path": out}
        ratio, time_direct, time_pipeline = paired(direct, pipeline, args.pairs)
        rows.append((f"processor time, 64 MiB {form} log: direct / through the filter",
                     f"{ratio:.3f} ({time_direct:.3f} s / {time_pipeline:.3f} s, median of {args.pairs} pairs), "
                     f"target at most {TARGET_RATIO}", ratio <= TARGET_RATIO))
    small = os.path.join(args.work, "console-1k.log")
    if not os.path.exists(small):
        subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "1024", small], check=True)
    large = os.path.join(args.work, "console-mixed-64m.log")
    peaks = [peak_kb([decoder, "--no-resolve"], path, out) for path in (small, large)]
    rows.append(("peak resident memory reading a log directly, 1 KiB / 64 MiB",
                 f"{peaks[0]} KB / {peaks[1]} KB, target at most {TARGET_PEAK_KB} KB",
                 max(peaks) <= TARGET_PEAK_KB))
    return report(rows)


if __name__ == "__main__":
    sys.exit(main())
