#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures what looking up file names costs asmfilter-decode, as ratios of
processor time (user + system, as the kernel accounts it to the child) of two
runs side by side, A, B, A, B, ...; the median of the pairwise ratios is the
figure. Not a test.

- The benchmark's stream (the filter's output for the 64 MiB
  diagnostic-heavy log, about 1,000 distinct names), lines form: names looked
  up against --no-resolve, in a folder that holds none of the files, and in
  one that holds all of them (in lower case). Target: at most 1.25.
- A folder of 30,000 files and 2,000 names missing from it, every other one
  spelt with a leading ".\\": against the same names spelt plainly. Target:
  at most 1.5.
- 50 names missing from that folder, each behind a chain of "SUB\\..\\"
  (the folder holds a folder sub; a stream of about 36 KB): against the same
  names spelt plainly. Target: at most 1.5.
"""
import argparse
import os
import subprocess
import sys

from measure import paired, programs, report

SIGNATURE = b"BI#PIP#OK\x00"
END_MARKER = b"\x7f"


def record(name, line=1):
    return b"\x00" + name + b"\x00" + b"\x01" + bytes([line & 255, line >> 8, 0, 1]) + b"Fehler : x\x00"


def write_stream(path, names):
    with open(path, "wb") as out:
        out.write(SIGNATURE + b"".join(record(n) for n in names) + END_MARKER)


def names_of_stream(stream):
    """The distinct file names of a stream, read from its records."""
    data = open(stream, "rb").read()
    names, i = set(), len(SIGNATURE)
    while i < len(data) - 1:
        kind = data[i]
        i += 1 if kind == 0 else 5
        end = data.index(b"\x00", i)
        if kind == 0:
            names.add(data[i:end])
        i = end + 1
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build folder holding asmfilter and asmfilter-decode")
    parser.add_argument("work", help="folder for the logs, the streams and the trees")
    parser.add_argument("--pairs", type=int, default=10, help="pairs of runs (default 10)")
    args = parser.parse_args()
    filter_path, decoder = programs(args.build, "asmfilter", "asmfilter-decode")
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))

    log = os.path.join(work, "diagnostics-64m.log")
    if not os.path.exists(log):
        subprocess.run([sys.executable, os.path.join(here, "generate_log.py"), "--diagnostics", "64m", log],
                       check=True)
    stream = os.path.join(work, "diagnostics-64m.stream")
    with open(log, "rb") as stdin, open(stream, "wb") as stdout:
        subprocess.run([filter_path], stdin=stdin, stdout=stdout, check=True)
    absent = os.path.join(work, "names-absent")
    present = os.path.join(work, "names-present")
    os.makedirs(absent, exist_ok=True)
    os.makedirs(present, exist_ok=True)
    for name in names_of_stream(stream):
        if b"\\" not in name and b"/" not in name and name:
            open(os.path.join(present.encode(), name.lower()), "ab").close()

    big = os.path.join(work, "names-30000")
    if not os.path.isdir(os.path.join(big, "sub")):
        os.makedirs(os.path.join(big, "sub"), exist_ok=True)
        for k in range(30000):
            open(os.path.join(big, f"file{k:05}.asm"), "ab").close()
    missing = [b"MISSING%d.ASM" % k for k in range(2000)]
    dotted = os.path.join(work, "dotted.stream")
    plain = os.path.join(work, "plain.stream")
    write_stream(dotted, [(b".\\" if k % 2 else b"") + n for k, n in enumerate(missing)])
    write_stream(plain, missing)
    chained = os.path.join(work, "chained.stream")
    plain50 = os.path.join(work, "plain50.stream")
    write_stream(chained, [b"SUB\\..\\" * 100 + n for n in missing[:50]])
    write_stream(plain50, missing[:50])
    # The streams and trees just written reach the disk before anything is
    # timed, so that no writing back of them falls into a run.
    os.sync()

    def run(command, folder, stream):
        return {"command": command, "stdin_path": stream, "cwd": folder}

    looked_up = [decoder]
    unresolved = [decoder, "--no-resolve"]
    cases = [
        ("benchmark stream, names absent: lookup / --no-resolve",
         run(looked_up, absent, stream), run(unresolved, absent, stream), 1.25),
        ("benchmark stream, names present: lookup / --no-resolve",
         run(looked_up, present, stream), run(unresolved, present, stream), 1.25),
        ("30,000 files, 2,000 missing names, every other with .\\: / plainly",
         run(looked_up, big, dotted), run(looked_up, big, plain), 1.5),
        (f"30,000 files, 50 names behind SUB\\..\\ chains ({os.path.getsize(chained) // 1024} KB): / plainly",
         run(looked_up, big, chained), run(looked_up, big, plain50), 1.5),
    ]
    rows = []
    for name, a, b, target in cases:
        ratio, time_a, time_b = paired(a, b, args.pairs)
        rows.append((name, f"{ratio:.3f} ({time_a:.3f} s / {time_b:.3f} s, median of {args.pairs} pairs), "
                     f"target at most {target}", ratio <= target))
    return report(rows)


if __name__ == "__main__":
    sys.exit(main())
