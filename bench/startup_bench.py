#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures what a run costs before it does any work, and what the sandbox
costs per byte, each as a ratio of two programs run side by side in one call:
A, B, A, B, ... so that a drift of the machine's speed hits both alike.

- start-up: each program on the bundled sample (the decoder on the filter's
  stream of it) against `int main() { return 0; }` built with g++ -O2, fed
  the same input; the figure is the processor time (user + system) of the
  child as the kernel accounts it, which covers exec, the loader, start-up
  and the run.
- the sandbox per byte: the release filter against the same build without
  the sandbox, on a 64 MiB log of diagnostic lines, written to a file.

Each ratio is the median of the pairwise ratios. Not a test."""
import argparse
import os
import statistics
import subprocess
import sys

TARGET_STARTUP = {"asmfilter": 1.05, "asmfilter-decode": 1.25, "asmfilter-explain": 1.25}
TARGET_SANDBOX_PER_BYTE = 1.03


def fail(message):
    sys.exit(f"startup_bench.py: {message}")


def child_cpu(command, stdin_path, stdout_path=os.devnull):
    """Processor time of one run of command, stdin from a file, output to a
    file (by default thrown away)."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{command[0]} ended with {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def paired_ratio(a, b, stdin_path, runs, stdout_path=os.devnull):
    """Median of cpu(a) / cpu(b) over runs pairs, after one warm-up of each."""
    child_cpu(a, stdin_path, stdout_path)
    child_cpu(b, stdin_path, stdout_path)
    ratios = []
    for _ in range(runs):
        ta = child_cpu(a, stdin_path, stdout_path)
        tb = child_cpu(b, stdin_path, stdout_path)
        if tb > 0:
            ratios.append(ta / tb)
    if not ratios:
        fail(f"{b[0]} took no measurable time")
    return statistics.median(ratios)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("release", help="the release build folder")
    parser.add_argument("unconfined", help="the same build without the sandbox")
    parser.add_argument("work", help="folder for the logs, the empty program and outputs")
    parser.add_argument("--runs", type=int, default=400, help="pairs of start-up runs (default 400)")
    parser.add_argument("--byte-runs", type=int, default=15, help="pairs of 64 MiB runs (default 15)")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    sample = os.path.join(here, "..", "examples", "session.log")
    os.makedirs(args.work, exist_ok=True)

    empty = os.path.join(args.work, "empty-program")
    source = empty + ".cpp"
    with open(source, "w") as f:
        f.write("int main() { return 0; }\n")
    subprocess.run(["g++", "-O2", "-o", empty, source], check=True)
    stream = os.path.join(args.work, "session.stream")
    with open(sample, "rb") as stdin, open(stream, "wb") as stdout:
        subprocess.run([os.path.join(args.release, "asmfilter")], stdin=stdin, stdout=stdout, check=True)

    rows = []
    for name, stdin_path in (("asmfilter", sample), ("asmfilter-decode", stream), ("asmfilter-explain", sample)):
        for build, label in ((args.release, "sandboxed"), (args.unconfined, "unconfined")):
            ratio = paired_ratio([os.path.join(build, name)], [empty], stdin_path, args.runs)
            target = TARGET_STARTUP[name] if label == "sandboxed" else None
            rows.append((f"start-up, {name} ({label}) / empty program", f"{ratio:.3f}",
                         f"target at most {target}" if target else "", target is None or ratio <= target))

    log = os.path.join(args.work, "diagnostics-64m.log")
    if not os.path.exists(log):
        subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "64m", log, "--diagnostics"],
                       check=True)
    # To a file, as into the host's pipe: the stream goes out in 128-byte pieces.
    ratio = paired_ratio([os.path.join(args.release, "asmfilter")], [os.path.join(args.unconfined, "asmfilter")],
                         log, args.byte_runs, os.path.join(args.work, "out.bin"))
    rows.append(("cpu, sandboxed / unconfined filter, 64 MiB diagnostics log", f"{ratio:.3f}",
                 f"target at most {TARGET_SANDBOX_PER_BYTE}", ratio <= TARGET_SANDBOX_PER_BYTE))

    width = max(len(r[0]) for r in rows)
    for name, figure, note, ok in rows:
        print(f"{name:<{width}}  {figure:>6}  {note:<20}  {'ok' if ok else 'MISSED'}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
