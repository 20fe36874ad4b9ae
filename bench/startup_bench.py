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
import subprocess
import sys

from measure import paired

TARGET_STARTUP = {"asmfilter": 1.05, "asmfilter-decode": 1.25, "asmfilter-explain": 1.25}
TARGET_SANDBOX_PER_BYTE = 1.03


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
            ratio, _, _ = paired({"command": [os.path.join(build, name)], "stdin_path": stdin_path},
                                 {"command": [empty], "stdin_path": stdin_path}, args.runs)
            target = TARGET_STARTUP[name] if label == "sandboxed" else None
            rows.append((f"start-up, {name} ({label}) / empty program", f"{ratio:.3f}",
                         f"target at most {target}" if target else "", target is None or ratio <= target))

    log = os.path.join(args.work, "diagnostics-64m.log")
    if not os.path.exists(log):
        subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "64m", log, "--diagnostics"],
                       check=True)
    # To a file, as into the host's pipe: the stream goes out in 128-byte pieces.
    out = os.path.join(args.work, "out.bin")
    ratio, _, _ = paired({"command": [os.path.join(args.release, "asmfilter")], "stdin_path": log, "stdout_path": out},
                         {"command": [os.path.join(args.unconfined, "asmfilter")], "stdin_path": log,
                          "stdout_path": out}, args.byte_runs)
    rows.append(("cpu, sandboxed / unconfined filter, 64 MiB diagnostics log", f"{ratio:.3f}",
                 f"target at most {TARGET_SANDBOX_PER_BYTE}", ratio <= TARGET_SANDBOX_PER_BYTE))

    width = max(len(r[0]) for r in rows)
    for name, figure, note, ok in rows:
        print(f"{name:<{width}}  {figure:>6}  {note:<20}  {'ok' if ok else 'MISSED'}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
